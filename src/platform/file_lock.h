#pragma once
// An advisory lock on a file, held for as long as the object lives: one recorder per working
// directory (and per result file set). A second taker is refused at once, told the holder's
// process id. The lock is flock()'s, which belongs to this open file and not to the process,
// so closing other descriptors of the same file elsewhere in the process never drops it.

#include <string>

namespace vez {

// The lock of a workstation's working directory: the window and `vezctl record` both take it.
std::string workingDirectoryLockPath(const std::string& dir);

class FileLock {
public:
    // Takes the lock on `path` (made when missing) without waiting.
    explicit FileLock(std::string path);
    // Removes the file and lets the lock go.
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    bool held() const { return fd_ >= 0; }
    // The process that holds it when another one did (0 when it cannot be told).
    long holder() const { return holder_; }
    // Why it is not held: "held by process 1234" or why the file could not be made.
    const std::string& refusal() const { return refusal_; }

private:
    std::string path_;
    int fd_ = -1;
    long holder_ = 0;
    std::string refusal_;
};

}  // namespace vez
