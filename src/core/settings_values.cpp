#include "core/settings_values.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string_view>

namespace vez {

std::string formatSettingsReal(double value) {
    std::string out;
    appendSettingsReal(out, value);
    return out;
}

// Straight from std::to_chars into the text: a settings file holds two thousand reals,
// and scratch strings for each cost more than the digits.
void appendSettingsReal(std::string& out, double value) {
    if (!std::isfinite(value)) value = 0.0;
    if (std::fabs(value) < 1.0) {
        // Below one every written digit is after the point, so 18 of them are at most
        // 18 significant digits, correctly rounded.
        char fixed[24];  // "-0." and 18 digits
        const auto written =
            std::to_chars(fixed, fixed + sizeof fixed, value, std::chars_format::fixed, 18);
        std::string_view s(fixed, static_cast<std::size_t>(written.ptr - fixed));
        if (s == "-0.000000000000000000") s.remove_prefix(1);
        out += s;
        return;
    }
    // 18 significant digits d0.d1..d17 and the exponent ("e+308" at most), then placed
    // around the point.
    char sci[32];
    const auto written =
        std::to_chars(sci, sci + sizeof sci, std::fabs(value), std::chars_format::scientific, 17);
    int exponent = 0;
    std::from_chars(sci + 21, written.ptr, exponent);
    if (sci[20] == '-') exponent = -exponent;
    char digits[18];
    digits[0] = sci[0];
    std::memcpy(digits + 1, sci + 2, 17);
    // Every position beyond the 18 digits is "0".
    const int intDigits = exponent + 1;
    const bool negative = value < 0;
    const std::size_t start = out.size();
    out.append(static_cast<std::size_t>(negative + intDigits + 1 + 18), '0');
    char* o = out.data() + start;
    if (negative) *o++ = '-';
    const int before = std::min(intDigits, 18);
    std::memcpy(o, digits, static_cast<std::size_t>(before));
    o += intDigits;
    *o++ = '.';
    if (before < 18) std::memcpy(o, digits + before, static_cast<std::size_t>(18 - before));
}

}  // namespace vez
