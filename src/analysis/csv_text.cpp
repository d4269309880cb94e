/*
 * Appends numbers to a row independently of the locale. Decimal texts are rearranged as
 * characters, while integers and doubles go through std::to_chars; each is built in a stack buffer
 * first.
 */
#include "analysis/csv_text.h"

#include <algorithm>
#include <charconv>

namespace vez::analysis {

void appendScaled(std::string& out, std::string_view decimal, int places) {
    // Built in place and appended once: a million rows carry five of these each.
    char buf[80];
    char* to = buf;
    const auto put = [&to](std::string_view s) { to = std::copy(s.begin(), s.end(), to); };
    // Leaves room for "0.", up to `places` padding zeros and the text itself; a longer text
    // appends nothing.
    if (decimal.size() + static_cast<std::size_t>(places) + 3 > sizeof buf) return;
    if (!decimal.empty() && decimal.front() == '-') {
        *to++ = '-';
        decimal.remove_prefix(1);
    }
    const std::size_t point = std::min(decimal.find('.'), decimal.size());
    const std::string_view whole = decimal.substr(0, point);
    // Without a point, `point` is already the size; the min keeps substr in range and the fraction
    // empty.
    const std::string_view fraction = decimal.substr(std::min(point + 1, decimal.size()));
    // The new point stands `digits` digits into the whole part.
    const long long digits = static_cast<long long>(whole.size()) - places;
    // With 3 places, "-.277778" has no whole digits, so digits is -3 and three zeros are put in:
    // -0.000277778.
    if (digits <= 0) {
        put("0.");
        to = std::fill_n(to, -digits, '0');
        put(whole);
        put(fraction);
    } else {
        const auto w = static_cast<std::size_t>(digits);
        // Drops leading zeros but keeps one digit before the point. With 3 places, "1234.5" has w
        // = 1 and becomes 1.2345.
        std::size_t lead = 0;
        while (lead + 1 < w && whole[lead] == '0') ++lead;
        put(whole.substr(lead, w - lead));
        if (w < whole.size() || !fraction.empty()) {
            *to++ = '.';
            put(whole.substr(w));
            put(fraction);
        }
    }
    out.append(buf, static_cast<std::size_t>(to - buf));
}

void appendInteger(std::string& out, long long value) {
    char buf[24];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    out.append(buf, static_cast<std::size_t>(end - buf));
}

void appendDecimal(std::string& out, double value, int decimals) {
    char buf[64];
    const auto [end, ec] =
        std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    if (ec != std::errc()) return;
    std::string_view text(buf, static_cast<std::size_t>(end - buf));
    // Zeros are trimmed only behind a point, or 100 would become 1. "2.000" is cut to "2." and
    // then to "2".
    if (text.find('.') != std::string_view::npos) {
        text = text.substr(0, text.find_last_not_of('0') + 1);
        if (text.back() == '.') text.remove_suffix(1);
    }
    // A tiny negative value rounds to "-0.000", which the trimming leaves as "-0".
    out.append(text == "-0" ? "0" : text);
}

void appendDecimal(std::string& out, const std::optional<double>& value, int decimals) {
    if (value) appendDecimal(out, *value, decimals);
}

}  // namespace vez::analysis
