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
    char buffer[256];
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
        const std::size_t n = std::min(srcLeft, skip(static_cast<unsigned char>(*src)));
        src += n;
        srcLeft -= n;
    }
    iconv_close(cd);
    return out;
}

std::size_t utf8SequenceLength(unsigned char lead) {
    if (lead >= 0xF0) return 4;
    if (lead >= 0xE0) return 3;
    if (lead >= 0xC0) return 2;
    return 1;
}

}  // namespace

std::string utf8ToCp1251(std::string_view utf8) {
    return convert("CP1251", "UTF-8", utf8, utf8SequenceLength);
}

std::string cp1251ToUtf8(std::string_view cp1251) {
    return convert("UTF-8", "CP1251", cp1251, [](unsigned char) { return std::size_t{1}; });
}

}  // namespace vez
