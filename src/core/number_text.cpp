#include "core/number_text.h"

#include <charconv>
#include <cmath>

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

std::optional<double> parseNumber(std::string_view text, std::chars_format format) {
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
