#pragma once
// How far a file has been read, and reading on from there: whole lines only, up to the size its
// writer has committed, a bounded piece at a time. A file is known again by its first bytes: one
// that is shorter than what was read of it was cut back, one whose first bytes changed was
// written anew (a test that reuses the names, or a part rewritten), and what was read of it no
// longer holds.

#include <functional>
#include <string>
#include <string_view>

namespace vez::lab {

inline constexpr std::size_t kHeadBytes = 4096;

struct FileMark {
    std::string path;
    long long position = 0;  // bytes read; a line ends just before it
    long long line = 0;      // lines read
    std::string head;        // the file's first bytes as read, up to kHeadBytes
};

enum class FileFound { Missing, Same, Cut, Replaced };

// A head as a bytea value in PostgreSQL's hex text ("\\x..."), and back.
std::string hexBytes(std::string_view bytes);
std::string unhexBytes(std::string_view text);

class FileReader {
public:
    explicit FileReader(const std::string& path);
    ~FileReader();
    FileReader(const FileReader&) = delete;
    FileReader& operator=(const FileReader&) = delete;

    bool isOpen() const { return fd_ >= 0; }
    long long size() const { return size_; }
    // The file against what was read of it.
    FileFound check(const FileMark& mark) const;
    // Up to `bytes` from the start.
    std::string front(std::size_t bytes) const;
    // Reads on from mark.position to `limit` (its size when negative), at most about `budget`
    // bytes, and hands over each line that is not empty, without its line end, with its number.
    // A last line without a line end is taken only when `takeUnended` (a file that is finished).
    // Moves the mark on; the bytes read.
    long long readLines(FileMark& mark, long long limit, long long budget, bool takeUnended,
                        const std::function<void(std::string_view, long long)>& line) const;

private:
    int fd_ = -1;
    long long size_ = 0;
};

}  // namespace vez::lab
