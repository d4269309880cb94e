#include "analysis/line_stream.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>

namespace vez::analysis {
namespace {

struct Closer {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

constexpr std::size_t kPieceBytes = 1 << 18;

}  // namespace

bool forEachLine(const std::string& path, const std::function<void(std::string_view)>& line) {
    const std::unique_ptr<std::FILE, Closer> file(std::fopen(path.c_str(), "rb"));
    if (!file) return false;
    auto piece = std::make_unique<std::array<char, kPieceBytes>>();
    // The unfinished line at the end of a piece moves to the front of the next one; a
    // line longer than a piece is given in parts, as no line of a result file is.
    std::size_t kept = 0;
    while (true) {
        const std::size_t n =
            std::fread(piece->data() + kept, 1, piece->size() - kept, file.get());
        const std::size_t size = kept + n;
        const std::string_view bytes(piece->data(), size);
        std::size_t from = 0;
        for (std::size_t i = 0; i < size; ++i) {
            if (bytes[i] != '\r' && bytes[i] != '\n') continue;
            if (i > from) line(bytes.substr(from, i - from));
            from = i + 1;
        }
        if (n == 0) {
            if (size > from) line(bytes.substr(from));
            break;
        }
        kept = size - from;
        if (kept == piece->size()) {
            line(bytes);
            kept = 0;
        } else if (kept > 0) {
            std::copy(piece->data() + from, piece->data() + size, piece->data());
        }
    }
    return !std::ferror(file.get());
}

}  // namespace vez::analysis
