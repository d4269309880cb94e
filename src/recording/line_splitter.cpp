#include "recording/line_splitter.h"

#include <algorithm>

#include "core/cp1251.h"

namespace vez {
namespace {

// A RAW data line with its CR LF: the shortest line that a long file is made of.
constexpr std::size_t kDataLineBytes = 64;

bool isAscii(std::string_view s) {
    // No early exit, so that the loop vectorises: most lines are ASCII throughout.
    unsigned char seen = 0;
    for (const char c : s) seen |= static_cast<unsigned char>(c);
    return seen < 0x80;
}

// Where the line that starts at `from` ends: its first CR or LF, or the end.
std::size_t lineEnd(std::string_view bytes, std::size_t from) {
    const std::size_t lf = std::min(bytes.find('\n', from), bytes.size());
    return std::min(bytes.substr(0, lf).find('\r', from), lf);
}

}  // namespace

LineSplitter::LineSplitter(std::size_t expectedBytes) {
    lines_.reserve(expectedBytes / kDataLineBytes + 1);
}

void LineSplitter::add(std::string_view piece) {
    if (piece.empty()) return;
    std::size_t from = afterCr_ && piece.front() == '\n' ? 1 : 0;
    afterCr_ = false;
    while (from < piece.size()) {
        const std::size_t end = lineEnd(piece, from);
        const std::string_view text = piece.substr(from, end - from);
        if (end == piece.size()) {
            partial_ += text;
            return;
        }
        if (partial_.empty()) {
            take(text);
        } else {
            take(partial_ += text);
            partial_.clear();
        }
        from = end + 1;
        if (piece[end] == '\r') {
            if (from == piece.size()) afterCr_ = true;
            if (from < piece.size() && piece[from] == '\n') ++from;
        }
    }
}

LineList LineSplitter::finish() {
    if (!partial_.empty()) take(partial_);
    partial_.clear();
    if (!nonAscii_.empty()) {
        // Joined by LF, which CP1251 and UTF-8 share and which no line holds.
        std::string joined;
        for (const std::size_t i : nonAscii_) (joined += lines_[i]) += '\n';
        const std::string utf8 = cp1251ToUtf8(joined);
        std::size_t from = 0;
        for (const std::size_t i : nonAscii_) {
            const std::size_t end = utf8.find('\n', from);
            lines_[i].assign(utf8, from, end - from);
            from = end + 1;
        }
    }
    return std::move(lines_);
}

void LineSplitter::take(std::string_view line) {
    if (!isAscii(line)) nonAscii_.push_back(lines_.size());
    lines_.emplace_back(line);
}

}  // namespace vez
