#include "core/settings_values.h"

#include <cmath>

#include "core/number_text.h"

namespace vez {

std::string formatSettingsReal(double value) {
    if (!std::isfinite(value)) value = 0.0;
    if (std::fabs(value) < 1.0) {
        // Below one every written digit is after the point, so 18 of them are at most
        // 18 significant digits, correctly rounded.
        const std::string s = fixedText(value, 18);
        return s == "-0.000000000000000000" ? s.substr(1) : s;
    }
    // 18 significant digits d0.d1..d17 and the exponent, then placed around the point.
    const std::string sci = scientificText(std::fabs(value), 17);
    const std::string digits = sci.substr(0, 1) + sci.substr(2, 17);
    const long long magnitude = parseInteger(std::string_view(sci).substr(21)).value_or(0);
    const int exponent = static_cast<int>(sci[20] == '-' ? -magnitude : magnitude);
    std::string out = value < 0 ? "-" : "";
    const int intDigits = exponent + 1;
    for (int i = 0; i < intDigits; ++i) out += i < 18 ? digits[i] : '0';
    out += '.';
    for (int i = 0; i < 18; ++i) {
        const int at = intDigits + i;
        out += at < 18 ? digits[at] : '0';
    }
    return out;
}

}  // namespace vez
