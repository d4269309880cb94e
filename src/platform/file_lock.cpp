#include "platform/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "core/number_text.h"

namespace vez {
namespace {

// The process id its holder wrote into the file; 0 while it has not yet.
long writtenHolder(int fd) {
    char text[32] = {};
    const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
    if (n <= 0) return 0;
    std::string s(text, static_cast<std::size_t>(n));
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    const auto pid = parseInteger(s);
    return pid && *pid > 0 ? static_cast<long>(*pid) : 0;
}

// Whether `fd` is still the file at `path`: a holder that ended removed it, and a lock on
// a removed file would lock nothing that the next taker sees.
bool stillThere(int fd, const std::string& path) {
    struct stat open {
    }, named{};
    return ::fstat(fd, &open) == 0 && ::stat(path.c_str(), &named) == 0 &&
           open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

}  // namespace

std::string workingDirectoryLockPath(const std::string& dir) {
    return (dir.empty() ? std::string(".") : dir) + "/vez.lock";
}

FileLock::FileLock(std::string path) : path_(std::move(path)) {
    for (;;) {
        const int fd = ::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0) {
            refusal_ = "the lock file " + path_ + " cannot be made: " + std::strerror(errno);
            return;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int why = errno;
            holder_ = writtenHolder(fd);
            ::close(fd);
            if (why != EWOULDBLOCK) {
                refusal_ = "the lock file " + path_ + " cannot be locked: " + std::strerror(why);
            } else {
                refusal_ = holder_ > 0 ? "held by process " + std::to_string(holder_)
                                       : "held by another process";
            }
            return;
        }
        if (!stillThere(fd, path_)) {
            ::close(fd);
            continue;
        }
        const std::string pid = std::to_string(::getpid()) + "\n";
        // The id is for others to read; the lock holds whether or not it could be written.
        if (::ftruncate(fd, 0) == 0) {
            [[maybe_unused]] const ssize_t written = ::pwrite(fd, pid.data(), pid.size(), 0);
        }
        fd_ = fd;
        return;
    }
}

FileLock::~FileLock() {
    if (fd_ < 0) return;
    // Removed while still held, so that no one can lock the file this process leaves.
    ::unlink(path_.c_str());
    ::close(fd_);
}

}  // namespace vez
