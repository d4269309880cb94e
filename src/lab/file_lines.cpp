/*
 * Reads a regular file by offset and hands its lines to a callback, with the progress kept in the
 * caller's FileMark. The size is taken once at opening, so growth is seen only through a new
 * FileReader. readLines() does not compare the mark with the file; check() has to be asked first
 * whether the mark still fits. Position, line number and head move together, and a mark is only
 * good for going on if all three are kept.
 */
#include "lab/file_lines.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <vector>

namespace vez::lab {
namespace {

constexpr long long kPieceBytes = 1 << 20;

bool readAt(int fd, char* to, std::size_t n, long long at) {
    // pread may return less than asked, so it is repeated for the rest. Getting 0 bytes means the
    // file ends sooner than expected, and that counts as failure.
    while (n > 0) {
        const ssize_t got = ::pread(fd, to, n, static_cast<off_t>(at));
        if (got <= 0) return false;
        to += got;
        at += got;
        n -= static_cast<std::size_t>(got);
    }
    return true;
}

}  // namespace

std::string hexBytes(std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out = "\\x";
    for (const char ch : bytes) {
        // Where char is signed, a byte such as 0xff would be negative and index outside the
        // digits.
        const auto b = static_cast<unsigned char>(ch);
        out.push_back(kDigits[b >> 4]);
        out.push_back(kDigits[b & 15]);
    }
    return out;
}

std::string unhexBytes(std::string_view text) {
    std::string out;
    if (text.substr(0, 2) != "\\x") return out;
    // Two digits make one byte, so \x4a0a gives "J" and a line feed; a single digit left at the
    // end is ignored.
    for (std::size_t k = 2; k + 1 < text.size(); k += 2) {
        unsigned value = 0;
        std::from_chars(text.data() + k, text.data() + k + 2, value, 16);
        out.push_back(static_cast<char>(value));
    }
    return out;
}

FileReader::FileReader(const std::string& path) {
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    // Asked of the descriptor and not of the path, so the answer is about the very file that was
    // opened. Directories and devices count as not open.
    if (fd_ >= 0 && (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode))) {
        ::close(fd_);
        fd_ = -1;
    }
    size_ = fd_ >= 0 ? static_cast<long long>(st.st_size) : 0;
}

FileReader::~FileReader() {
    if (fd_ >= 0) ::close(fd_);
}

std::string FileReader::front(std::size_t bytes) const {
    // A file shorter than asked gives a shorter result, which then differs from a longer head in
    // check().
    std::string out(std::min<std::size_t>(bytes, static_cast<std::size_t>(size_)), '\0');
    if (fd_ < 0 || !readAt(fd_, out.data(), out.size(), 0)) return {};
    return out;
}

FileFound FileReader::check(const FileMark& mark) const {
    if (fd_ < 0) return FileFound::Missing;
    // Compared before the head, so a shortened file is reported as Cut even if its first bytes
    // changed too. A mark with nothing read yet has an empty head and fits any open file.
    if (size_ < mark.position) return FileFound::Cut;
    return front(mark.head.size()) == mark.head ? FileFound::Same : FileFound::Replaced;
}

long long FileReader::readLines(
    FileMark& mark, long long limit, long long budget, bool takeUnended,
    const std::function<void(std::string_view, long long)>& line) const {
    if (fd_ < 0) return 0;
    const long long end = limit < 0 ? size_ : std::min(limit, size_);
    const long long start = mark.position;
    std::vector<char> piece;
    // The budget is looked at only between pieces, so a call can go past it by almost one piece: a
    // budget of 1 byte still reads up to 1 MiB.
    while (mark.position < end && mark.position - start < budget) {
        const long long want = std::min(kPieceBytes, end - mark.position);
        piece.resize(static_cast<std::size_t>(want));
        if (!readAt(fd_, piece.data(), piece.size(), mark.position)) break;
        const std::string_view bytes(piece.data(), piece.size());
        const bool atEnd = mark.position + want == end;
        std::size_t from = 0;
        while (from < bytes.size()) {
            std::size_t lf = bytes.find('\n', from);
            // Without a line feed this wraps round to 0, but the branch below then either leaves
            // the loop or sets it anew.
            std::size_t next = lf + 1;
            if (lf == std::string_view::npos) {
                // An unfinished line: at the end of a finished file it is a line; otherwise it
                // is read again with the next piece, or once its writer ends it.
                if (!(atEnd && takeUnended)) break;
                lf = next = bytes.size();
            }
            std::string_view text = bytes.substr(from, lf - from);
            if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
            // Empty lines are counted though not handed over, so the numbers agree with the
            // file's.
            ++mark.line;
            if (!text.empty()) line(text, mark.line);
            from = next;
        }
        if (from == 0) {
            // A piece without a line end: a line longer than a piece is no result line; it is
            // read whole as it is, so that reading goes on.
            if (want < kPieceBytes) break;
            // Only a full piece gets here. What follows of the same long line is handled as
            // further lines with numbers of their own.
            from = bytes.size();
            ++mark.line;
            line(bytes, mark.line);
        }
        // The head is the file's first bytes up to the position (or kHeadBytes).
        if (mark.head.size() < kHeadBytes) {
            // The head grows in step with the position until it is full, so the start of this
            // piece is just what follows the bytes it already holds.
            mark.head.append(bytes.substr(0, std::min(from, kHeadBytes - mark.head.size())));
        }
        // Only what was taken is passed over. If a 100-byte piece has its last line feed at index
        // 80, this adds 81 and the other 19 bytes are read again.
        mark.position += static_cast<long long>(from);
    }
    return mark.position - start;
}

}  // namespace vez::lab
