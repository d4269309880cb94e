#include "core/settings_values.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace vez {

std::string formatSettingsReal(double value) {
    if (!std::isfinite(value)) value = 0.0;
    char buf[512];
    if (std::fabs(value) < 1.0) {
        // Below one every written digit is after the point, so 18 of them are at most
        // 18 significant digits, correctly rounded.
        std::snprintf(buf, sizeof buf, "%.18f", value);
        std::string s = buf;
        return s == "-0.000000000000000000" ? s.substr(1) : s;
    }
    // 18 significant digits d0.d1..d17 and the exponent, then placed around the point.
    std::snprintf(buf, sizeof buf, "%.17e", std::fabs(value));
    const std::string digits = std::string(1, buf[0]) + std::string(buf + 2, 17);
    const int exponent = std::atoi(buf + 20);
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

std::optional<long long> parseSettingsInteger(const std::string& line) {
    long long v = 0;
    const char* end = line.data() + line.size();
    const auto [ptr, ec] = std::from_chars(line.data(), end, v);
    if (ec != std::errc() || ptr != end || line.empty()) return std::nullopt;
    return v;
}

std::optional<double> parseSettingsReal(const std::string& line) {
    double v = 0;
    const char* end = line.data() + line.size();
    const auto [ptr, ec] = std::from_chars(line.data(), end, v);
    if (ec != std::errc() || ptr != end || line.empty()) return std::nullopt;
    return v;
}

}  // namespace vez
