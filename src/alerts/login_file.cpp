/*
 * Reads a user and a password from a file's first two lines, after checking that it is a regular
 * file closed to group and others.
 */
#include "alerts/login_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace vez::alerts {

Login readLoginFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw std::runtime_error(path + ": " + std::strerror(errno));
    struct stat st {};
    std::string text;
    // Asks the open descriptor, not the path, so the file checked is the one read.
    const bool opened = ::fstat(fd, &st) == 0;
    if (opened && (st.st_mode & (S_IRWXG | S_IRWXO)) == 0 && S_ISREG(st.st_mode)) {
        char buf[4096];
        // Stops once 65536 bytes are held, so a huge file is not taken in whole.
        for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0 && text.size() < 65536;) {
            text.append(buf, static_cast<std::size_t>(n));
        }
    }
    ::close(fd);
    // The checks throw only now, after the descriptor is closed.
    if (!opened || !S_ISREG(st.st_mode)) throw std::runtime_error(path + ": not a plain file");
    if ((st.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        throw std::runtime_error(path +
                                 ": the SMTP login file may be readable by its owner only "
                                 "(chmod 600)");
    }
    Login login;
    const auto lineEnd = [&](std::size_t from) {
        // Without a line break find() gives npos, and the text's end serves instead.
        return std::min(text.find('\n', from), text.size());
    };
    const std::size_t first = lineEnd(0);
    login.user = text.substr(0, first);
    // A file of one line leaves the password empty.
    if (first < text.size())
        login.password = text.substr(first + 1, lineEnd(first + 1) - first - 1);
    for (std::string* s : {&login.user, &login.password}) {
        // Drops what a CRLF line end leaves behind.
        if (!s->empty() && s->back() == '\r') s->pop_back();
    }
    if (login.user.empty()) throw std::runtime_error(path + ": the first line names the user");
    return login;
}

}  // namespace vez::alerts
