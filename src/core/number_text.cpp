#include "core/number_text.h"

#include <charconv>
#include <cmath>
#include <cstdint>

namespace vez {
namespace {

std::string toChars(double value, std::chars_format format, int decimals) {
    // Room for the 309 integer digits of the largest double, the sign and the point.
    std::string out(static_cast<std::size_t>(320 + decimals), '\0');
    const auto [end, ec] =
        std::to_chars(out.data(), out.data() + out.size(), value, format, decimals);
    out.resize(ec == std::errc() ? static_cast<std::size_t>(end - out.data()) : 0);
    return out;
}

}  // namespace

std::string fixedText(double value, int decimals, int width) {
    std::string s = toChars(value, std::chars_format::fixed, decimals);
    const auto have = static_cast<int>(s.size());
    if (have < width && std::isfinite(value)) {
        s.insert(s[0] == '-' ? 1 : 0, static_cast<std::size_t>(width - have), '0');
    }
    return s;
}

std::string scientificText(double value, int decimals) {
    return toChars(value, std::chars_format::scientific, decimals);
}

namespace {

// The plain decimals that result files are made of ("-3.9123", ".5", "12"), read without
// the general parser: with at most 15 digits the digits and the power of ten are exact
// doubles, so one division rounds exactly as from_chars does. Anything else: nullopt.
std::optional<double> plainDecimal(std::string_view text) {
    static constexpr double kPowers[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6, 1e7,
                                         1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    // A sign, 15 digits and the point at most: longer texts, such as the 18 decimals of
    // every real in Settings.bin, go to the general parser without a look.
    if (text.size() > 17) return std::nullopt;
    std::size_t k = 0;
    const bool negative = !text.empty() && text[0] == '-';
    if (negative) ++k;
    std::uint64_t mantissa = 0;
    int digits = 0, decimals = 0;
    bool point = false;
    for (; k < text.size(); ++k) {
        const char c = text[k];
        if (c >= '0' && c <= '9') {
            mantissa = mantissa * 10 + static_cast<std::uint64_t>(c - '0');
            if (++digits > 15) return std::nullopt;
            if (point) ++decimals;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            return std::nullopt;
        }
    }
    // "5." and "-" are left to the general parser.
    if (digits == 0 || (point && decimals == 0)) return std::nullopt;
    const double v = static_cast<double>(mantissa) / kPowers[decimals];
    return negative ? -v : v;
}

}  // namespace

std::optional<double> parseNumber(std::string_view text, std::chars_format format) {
    if (const auto plain = plainDecimal(text)) return plain;
    double v = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, v, format);
    if (text.empty() || ec != std::errc() || ptr != end || !std::isfinite(v)) return std::nullopt;
    return v;
}

std::optional<long long> parseInteger(std::string_view text) {
    long long v = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, v);
    if (text.empty() || ec != std::errc() || ptr != end) return std::nullopt;
    return v;
}

}  // namespace vez
