/*
 * Writes seconds as the time column and reads the column back. Formats 0 to 3 are one number in a
 * unit, so both directions only scale it. Format 4 has three clock layouts chosen by the length of
 * the time, and the reader tells them apart by where the colons and the point stand, so a change
 * of layout needs both sides changed.
 */
#include "recording/time_field.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <optional>
#include <utility>

#include "core/number_text.h"
#include "program/text_format.h"
#include "recording/raw_columns.h"

namespace vez {
namespace {

std::string twoDigits(long value) { return padLeftZeros(std::to_string(value), 2); }

// 1-based character positions from..to of the field, read as a number.
std::optional<double> part(std::string_view field, std::size_t from, std::size_t to) {
    // Positions 8 to 9 become start 7, length 2.
    return readNumber(field, {from - 1, to - from + 1});
}

// Sum of the parts times their units; 0 when any part does not read.
double total(std::initializer_list<std::pair<std::optional<double>, double>> parts) {
    double seconds = 0.0;
    for (const auto& [value, unit] : parts) {
        if (!value) return 0.0;
        seconds += *value * unit;
    }
    return seconds;
}

bool has(std::string_view field, std::size_t position, char c) {
    return field.size() >= position && field[position - 1] == c;
}

// The time rounded to what its form shows before it is split, so that 59.996 s carries
// into a minute ("1:00.00") instead of showing "0:60.00".
std::string clockForm(double seconds) {
    // 359996400 s is 99999 hours, the most that the reader's five hour positions can hold.
    seconds = std::min(seconds, 359996400.0);
    const double hundredths = std::round(seconds * 100);
    // One hour in hundredths, tested after rounding: 3599.996 s gives 360000 and moves on to the
    // next form as "  1:00:00".
    if (hundredths < 360000) {
        const long minutes = static_cast<long>(hundredths / 6000);
        const double secs = (hundredths - static_cast<double>(minutes) * 6000) / 100;
        return padLeft(std::to_string(minutes), 3) + ":" + fixedText(secs, 2, 5);
    }
    const long whole = static_cast<long>(std::round(seconds));
    const long hours = whole / 3600;
    if (hours <= 99) {
        return padLeft(std::to_string(hours), 3) + ":" + twoDigits(whole / 60 % 60) + ":" +
               twoDigits(whole % 60);
    }
    // Minutes only: cut, not rounded, so that the hours never carry past the field.
    const long fullHours = static_cast<long>(seconds / 3600);
    const long minutes = static_cast<long>((seconds - static_cast<double>(fullHours) * 3600) / 60);
    return padLeft(std::to_string(fullHours), 6) + ":" + twoDigits(minutes);
}

}  // namespace

std::string formatTimeField(double seconds, int timeFormat) {
    // Written as a negation so that NaN becomes 0 as well as negative times.
    if (!(seconds > 0)) seconds = 0;
    double value = seconds;
    switch (timeFormat) {
        case 1:
            value = seconds / 60;
            break;
        case 2:
            value = seconds * (1.0 / 3600);
            break;
        case 3:
            value = seconds * (1.0 / 86400);
            break;
        case 4:
            return clockForm(seconds);
        default:
            break;
    }
    return padLeft(formatFixed8(std::min(value, 99999999.0)), 9);
}

double readTimeField(std::string_view field, int timeFormat) {
    switch (timeFormat) {
        case 1:
            return total({{part(field, 1, 9), 60}});
        case 2:
            return total({{part(field, 1, 9), 3600}});
        case 3:
            return total({{part(field, 1, 9), 86400}});
        case 4:
            break;
        default:
            return total({{part(field, 1, 9), 1}});
    }
    // A colon at 7 alone is hours and minutes, "   120:30" giving 433800 s; colons at 4 and 7 add
    // seconds, " 12:05:09" giving 43509 s; a colon at 4 with a point at 7 is minutes and seconds,
    // "  1:30.50" giving 90.5 s.
    const bool colonAt4 = has(field, 4, ':');
    if (has(field, 7, ':') && !colonAt4) {
        return total({{part(field, 2, 6), 3600}, {part(field, 8, 9), 60}});
    }
    if (has(field, 7, ':')) {
        return total({{part(field, 2, 3), 3600}, {part(field, 5, 6), 60}, {part(field, 8, 9), 1}});
    }
    if (colonAt4 && has(field, 7, '.')) {
        return total({{part(field, 2, 3), 60}, {part(field, 5, 9), 1}});
    }
    return 0.0;
}

}  // namespace vez
