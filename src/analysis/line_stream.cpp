#include "analysis/line_stream.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace vez::analysis {
namespace {

struct Closer {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

constexpr std::size_t kPieceBytes = 1 << 18;

// Gives the lines of `text`, which ends where a line does. Lines of result files end in
// CR LF, so LF is looked for first and a CR inside what lies between.
void giveLines(std::string_view text, const std::function<void(std::string_view)>& line) {
    for (std::size_t from = 0; from < text.size();) {
        const std::size_t lf = std::min(text.find('\n', from), text.size());
        const std::string_view between = text.substr(from, lf - from);
        std::size_t start = 0;
        for (std::size_t cr = between.find('\r'); cr != std::string_view::npos;
             cr = between.find('\r', start)) {
            if (cr > start) line(between.substr(start, cr - start));
            start = cr + 1;
        }
        if (start < between.size()) line(between.substr(start));
        from = lf + 1;
    }
}

}  // namespace

bool forEachLine(const std::string& path, const std::function<void(std::string_view)>& line) {
    const std::unique_ptr<std::FILE, Closer> file(std::fopen(path.c_str(), "rb"));
    if (!file) return false;
    std::vector<char> piece(kPieceBytes);
    // The unfinished line at the end of a piece moves to the front of the next one; a
    // line longer than a piece is given in parts, as no line of a result file is.
    std::size_t kept = 0;
    while (true) {
        const std::size_t n = std::fread(piece.data() + kept, 1, piece.size() - kept, file.get());
        const std::string_view bytes(piece.data(), kept + n);
        if (n == 0) {
            giveLines(bytes, line);
            break;
        }
        const std::size_t cut = bytes.find_last_of("\r\n");
        const std::size_t complete = cut != std::string_view::npos  ? cut + 1
                                     : bytes.size() == piece.size() ? bytes.size()
                                                                    : 0;
        giveLines(bytes.substr(0, complete), line);
        kept = bytes.size() - complete;
        std::memmove(piece.data(), piece.data() + complete, kept);
    }
    return !std::ferror(file.get());
}

}  // namespace vez::analysis
