#include "core/cp1251.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

namespace vez {
namespace {

// One descriptor per direction and thread, reset before each use: opening one allocates
// its step buffers, tens of kilobytes, which cost more than converting a line of a result
// file or even a whole settings file.
class Descriptor {
public:
    Descriptor(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Descriptor() {
        if (valid()) iconv_close(cd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    bool valid() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
    iconv_t reset() {
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        return cd_;
    }

private:
    iconv_t cd_;
};

// Converts through iconv onto the end of `out`; an input sequence it rejects is replaced
// by "?" and skipped by the length skip() gives for the bytes at that point.
template <typename Skip>
void convert(Descriptor& descriptor, std::string_view in, Skip skip, std::string& out) {
    if (!descriptor.valid()) {
        out += in;
        return;
    }
    iconv_t cd = descriptor.reset();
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
}

bool high(char c) { return (static_cast<unsigned char>(c) & 0x80) != 0; }

// The first byte at or after `p` that is not ASCII, or `end`; eight bytes at a time.
const char* skipAscii(const char* p, const char* end) {
    constexpr std::uint64_t kHighBits = 0x8080808080808080u;
    for (; end - p >= 8; p += 8) {
        std::uint64_t word;
        std::memcpy(&word, p, sizeof word);
        if (word & kHighBits) break;
    }
    while (p != end && !high(*p)) ++p;
    return p;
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
    thread_local Descriptor toCp1251("CP1251", "UTF-8");
    std::string out;
    out.reserve(utf8.size());
    convert(toCp1251, utf8, utf8SequenceLength, out);
    return out;
}

// Below 0x80 both are ASCII, so only the stretches around other bytes go through iconv:
// converting a whole Settings.bin there took as long as applying all of its lines. ASCII
// gaps shorter than kGap stay inside a stretch, so text with a letter here and there
// does not cost a call each.
std::string cp1251ToUtf8(std::string_view cp1251) {
    thread_local Descriptor toUtf8("UTF-8", "CP1251");
    constexpr std::ptrdiff_t kGap = 64;
    const auto one = [](std::string_view) { return std::size_t{1}; };
    std::string out;
    out.reserve(cp1251.size());
    const char* p = cp1251.data();
    const char* const end = p + cp1251.size();
    const char* stretch = skipAscii(p, end);
    while (true) {
        out.append(p, stretch);
        if (stretch == end) break;
        const char* stop = stretch;  // the end of the stretch
        const char* next = end;      // the first byte of the stretch after it, or end
        while (true) {
            while (stop != end && high(*stop)) ++stop;
            next = skipAscii(stop, end);
            if (next == end || next - stop >= kGap) break;
            stop = next;
        }
        convert(toUtf8, std::string_view(stretch, static_cast<std::size_t>(stop - stretch)), one,
                out);
        p = stop;
        stretch = next;
    }
    return out;
}

}  // namespace vez
