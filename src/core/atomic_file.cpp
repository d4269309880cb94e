/*
 * Replaces a file by way of a temporary one beside it, and can test beforehand whether that
 * temporary file can be made. Both functions take its name from tempPath, so the test opens
 * exactly what the write would.
 */
#include "core/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "core/durable_io.h"

namespace vez {
namespace {

std::string tempPath(const std::string& path) { return path + ".tmp"; }

}  // namespace

bool writeFileAtomically(const std::string& path, std::string_view bytes, bool syncToDisk) {
    const std::string temp = tempPath(path);
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    bool ok = true;
    std::size_t done = 0;
    while (ok && done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        // A write may take only part: of 10 bytes with 6 taken, the next round offers the
        // remaining 4.
        if (n <= 0) ok = false;
        else done += static_cast<std::size_t>(n);
    }
    // The data is synced before the rename, or a power cut could leave the new name on incomplete
    // contents.
    ok = ok && (!syncToDisk || ::fsync(fd) == 0);
    ok = (::close(fd) == 0) && ok;
    if (ok) ok = std::rename(temp.c_str(), path.c_str()) == 0;
    if (!ok) std::remove(temp.c_str());
    // The rename is on the disk only once the directory is.
    return ok && (!syncToDisk || syncDirectory(directoryOf(path)));
}

std::error_code atomicWriteProblem(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        return std::make_error_code(std::errc::is_a_directory);
    }
    const std::string temp = tempPath(path);
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return {errno, std::generic_category()};
    ::close(fd);
    std::remove(temp.c_str());
    return {};
}

}  // namespace vez
