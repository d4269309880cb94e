#include "analysis/csv_text.h"

#include <charconv>

namespace vez::analysis {

void appendScaled(std::string& out, std::string_view decimal, int places) {
    if (!decimal.empty() && decimal.front() == '-') {
        out += '-';
        decimal.remove_prefix(1);
    }
    const std::size_t point = std::min(decimal.find('.'), decimal.size());
    std::string digits(decimal.substr(0, point));
    if (point < decimal.size()) digits.append(decimal.substr(point + 1));
    const long long whole = static_cast<long long>(point) - places;
    if (whole <= 0) {
        out.append("0.").append(static_cast<std::size_t>(-whole), '0').append(digits);
        return;
    }
    const auto w = static_cast<std::size_t>(whole);
    const std::size_t lead = std::min(digits.find_first_not_of('0'), w - 1);
    out.append(digits, lead, w - lead);
    if (w < digits.size()) out.append(".").append(digits, w);
}

void appendDecimal(std::string& out, double value, int decimals) {
    char buf[64];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed,
                                         decimals);
    if (ec != std::errc()) return;
    std::string_view text(buf, static_cast<std::size_t>(end - buf));
    if (text.find('.') != std::string_view::npos) {
        text = text.substr(0, text.find_last_not_of('0') + 1);
        if (text.back() == '.') text.remove_suffix(1);
    }
    out.append(text == "-0" ? "0" : text);
}

void appendDecimal(std::string& out, const std::optional<double>& value, int decimals) {
    if (value) appendDecimal(out, *value, decimals);
}

}  // namespace vez::analysis
