#include "core/cp1251.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>

namespace vez {
namespace {

// Converts through iconv; an input sequence it rejects is replaced by "?" and
// skipped by the length skip() gives for the bytes at that point.
template <typename Skip>
std::string convert(const char* to, const char* from, std::string_view in, Skip skip) {
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return std::string(in);
    std::string out;
    out.reserve(in.size() * 2);
    // glibc converts through UCS-4 and redoes that step for the output that did not fit:
    // with a few hundred bytes here a large file took ten times longer.
    char buffer[16384];
    char* src = const_cast<char*>(in.data());
    std::size_t srcLeft = in.size();
    while (srcLeft > 0) {
        char* dst = buffer;
        std::size_t dstLeft = sizeof buffer;
        const std::size_t rc = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
        out.append(buffer, dst);
        if (rc != static_cast<std::size_t>(-1) || errno == E2BIG) continue;
        // EILSEQ or EINVAL (a sequence cut off at the end): replace and move on.
        out.push_back('?');
        const std::size_t n = std::min(srcLeft, skip(std::string_view(src, srcLeft)));
        src += n;
        srcLeft -= n;
    }
    iconv_close(cd);
    return out;
}

// Bytes to skip at a sequence iconv rejects: a whole character that CP1251 lacks,
// or a single byte that does not start a well-formed UTF-8 sequence.
std::size_t utf8SequenceLength(std::string_view rest) {
    const auto lead = static_cast<unsigned char>(rest[0]);
    const std::size_t n = lead >= 0xF0 && lead <= 0xF4   ? 4
                          : lead >= 0xE0 && lead <= 0xEF ? 3
                          : lead >= 0xC2 && lead <= 0xDF ? 2
                                                         : 1;
    if (n > rest.size()) return 1;
    for (std::size_t i = 1; i < n; ++i) {
        if ((static_cast<unsigned char>(rest[i]) & 0xC0) != 0x80) return 1;
    }
    return n;
}

}  // namespace

std::string utf8ToCp1251(std::string_view utf8) {
    return convert("CP1251", "UTF-8", utf8, utf8SequenceLength);
}

std::string cp1251ToUtf8(std::string_view cp1251) {
    return convert("UTF-8", "CP1251", cp1251, [](std::string_view) { return std::size_t{1}; });
}

}  // namespace vez
