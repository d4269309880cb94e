/*
 * Wraps the system calls that flush files and directories, and compares an open file with its
 * path. The functions keep no state and leave the descriptors passed to them open.
 */
#include "core/durable_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <system_error>
#include <thread>

namespace vez {

bool syncFileData(int fd) { return ::fdatasync(fd) == 0; }

std::vector<bool> syncFilesData(const std::vector<int>& fds) {
    // Not vector<bool>: each thread writes an element of its own.
    std::vector<char> ok(fds.size(), 0);
    std::vector<std::thread> helpers;
    // Starts at 1 because the calling thread syncs the first file itself, so a single file needs
    // no helper.
    for (std::size_t i = 1; i < fds.size(); ++i) {
        try {
            helpers.emplace_back([&ok, &fds, i] { ok[i] = syncFileData(fds[i]); });
        } catch (const std::system_error&) {
            ok[i] = syncFileData(fds[i]);  // no thread to be had: in turn, as durable
        }
    }
    if (!fds.empty()) ok[0] = syncFileData(fds[0]);
    // The helpers write into ok by reference, so they must all end before it is read.
    for (std::thread& t : helpers) t.join();
    return {ok.begin(), ok.end()};
}

bool syncDirectory(const std::string& dir) {
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0;
    return (::close(fd) == 0) && ok;
}

std::string directoryOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool stillAtPath(int fd, const std::string& path) {
    struct stat open {}, named {};
    if (::fstat(fd, &open) != 0 || open.st_nlink == 0) return false;
    if (::stat(path.c_str(), &named) != 0) return false;
    // An inode number is unique only within its device, so both must agree; a new file renamed
    // over the path differs here.
    return open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

}  // namespace vez
