/*
 * Pads text, fits numbers into fixed-width columns and shortens paths for labels. Each number
 * function hands format its own Column, a value range with a table of bands; format picks the
 * decimals from it and pads the result through padWith. Widths are counted in UTF-8 characters,
 * because the texts may be Cyrillic. shortenPath gets its widths from the caller's measure and
 * cuts whole characters only. Nothing is kept between calls.
 */
#include "program/text_format.h"

#include <algorithm>
#include <initializer_list>

#include "core/number_text.h"

namespace vez {
namespace {

// A byte of the form 10xxxxxx continues a character, so counting the other bytes counts
// characters: "Файл" is 8 bytes but 4 code points.
std::size_t codePoints(std::string_view s) {
    return static_cast<std::size_t>(
        std::count_if(s.begin(), s.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

// Byte length of the first n code points.
std::size_t prefixBytes(std::string_view s, std::size_t n) {
    std::size_t i = 0;
    for (std::size_t seen = 0; i < s.size(); ++i) {
        // Stops at the lead byte of character n + 1, so no character is split: for "Файл" and n =
        // 3 that is byte 6. A shorter text gives its full size.
        if ((s[i] & 0xC0) != 0x80 && seen++ == n) break;
    }
    return i;
}

// Continuation bytes go first, then the lead byte they belong to; an empty string stays empty.
void popCodePoint(std::string& s) {
    while (!s.empty() && (s.back() & 0xC0) == 0x80) s.pop_back();
    if (!s.empty()) s.pop_back();
}

std::string padWith(std::string_view text, int width, char fill) {
    const std::size_t have = codePoints(text);
    // A negative width counts as 0. Text that already reaches the width comes back whole, never
    // cut.
    const std::size_t want =
        std::min<std::size_t>(static_cast<std::size_t>(std::max(width, 0)), 1000);
    return have >= want ? std::string(text) : std::string(want - have, fill) + std::string(text);
}

// How a band of values is written: with n decimals, as a fixed zero text, or
// with n decimals and the leading "0" of "0.x" / "-0.x" dropped.
enum class Style { Plain, Zero, DropZero };

struct Band {
    double above;  // the band holds values strictly greater than this
    int decimals;
    Style style = Style::Plain;
    const char* zeroText = nullptr;
};

// An initializer_list does not own its elements: a Column built in a call's arguments must not be
// kept after that call.
struct Column {
    double lo, hi;
    std::size_t width;
    std::initializer_list<Band> bands;  // in descending order; below the last: 0 decimals
};

std::string format(double x, const Column& col) {
    // The limits are the longest whole numbers that fit, for six characters -99999 and 999999.
    x = std::clamp(x, col.lo, col.hi);
    std::string s = fixedText(x, 0);
    for (const Band& band : col.bands) {
        // The first band below x wins, so a table out of descending order would pick the wrong
        // decimals.
        if (!(x > band.above)) continue;
        if (band.style == Style::Zero) {
            s = band.zeroText;
        } else {
            s = fixedText(x, band.decimals);
            // "0.50000" becomes ".50000" and "-0.5000" becomes "-.5000": the sign stays, the zero
            // after it goes.
            if (band.style == Style::DropZero) s.erase(s[0] == '-' ? 1 : 0, 1);
        }
        break;
    }
    return padWith(s.substr(0, col.width), static_cast<int>(col.width), ' ');
}

}  // namespace

std::string padLeft(std::string_view text, int width) { return padWith(text, width, ' '); }
std::string padLeftZeros(std::string_view text, int width) { return padWith(text, width, '0'); }

// The bounds sit just below the point where rounding adds a digit: 9.99994 prints as "9.9999", but
// 9.99996 would become "10.0000", seven characters, so it takes three decimals, "10.000". The sign
// costs negative values one decimal. Values above -0.0005 up to 0 print as "0.0000", which avoids
// a "-0.000".
std::string formatFixed6(double x) {
    return format(x, {-99999,
                      999999,
                      6,
                      {{9999.949, 0},
                       {999.9949, 1},
                       {99.99949, 2},
                       {9.999949, 3},
                       {0, 4},
                       {-0.0005, 0, Style::Zero, "0.0000"},
                       {-9.99949, 3},
                       {-99.9949, 2},
                       {-999.949, 1}}});
}

// Two characters wider: 12.5 gives "12.50000" and -12.5 gives "-12.5000".
std::string formatFixed8(double x) {
    return format(x, {-9999999,
                      99999999,
                      8,
                      {{999999.949, 0},
                       {99999.9949, 1},
                       {9999.99949, 2},
                       {999.999949, 3},
                       {99.9999949, 4},
                       {9.99999949, 5},
                       {0, 6},
                       {-5e-6, 0, Style::Zero, "0.000000"},
                       {-9.9999949, 5},
                       {-99.999949, 4},
                       {-999.99949, 3},
                       {-9999.9949, 2},
                       {-99999.949, 1}}});
}

// The band above 0.9999949 guards the dropped digit: 0.999996 with five decimals would round to
// "1.00000" and lose its 1, so it prints as "1.0000".
std::string formatCompact6(double x) {
    return format(x, {-99999,
                      999999,
                      6,
                      {{9999.949, 0},
                       {999.9949, 1},
                       {99.99949, 2},
                       {9.999949, 3},
                       {0.9999949, 4},
                       {0, 5, Style::DropZero},
                       {-0.00005, 0, Style::Zero, ".00000"},
                       {-0.999949, 4, Style::DropZero},
                       {-9.99949, 3},
                       {-99.9949, 2},
                       {-999.949, 1}}});
}

std::string formatCompact7(double x) {
    return format(x, {-999999,
                      9999999,
                      7,
                      {{99999.949, 0},
                       {9999.9949, 1},
                       {999.99949, 2},
                       {99.999949, 3},
                       {9.9999949, 4},
                       {0.99999949, 5},
                       {0, 6, Style::DropZero},
                       {-5e-6, 0, Style::Zero, ".000000"},
                       {-0.9999949, 5, Style::DropZero},
                       {-9.999949, 4},
                       {-99.99949, 3},
                       {-999.9949, 2},
                       {-9999.949, 1}}});
}

std::string formatCompact8(double x) {
    return format(x, {-9999999,
                      99999999,
                      8,
                      {{999999.949, 0},
                       {99999.9949, 1},
                       {9999.99949, 2},
                       {999.999949, 3},
                       {99.9999949, 4},
                       {9.99999949, 5},
                       {0.999999949, 6},
                       {0, 7, Style::DropZero},
                       {-5.1e-7, 0, Style::Zero, ".0000000"},
                       {-0.99999949, 6, Style::DropZero},
                       {-9.9999949, 5},
                       {-99.999949, 4},
                       {-999.99949, 3},
                       {-9999.9949, 2},
                       {-99999.949, 1}}});
}

std::string shortenPath(std::string_view path, int maxWidth, const TextMeasure& measure) {
    if (path.empty()) return "Файл не выбран!";
    if (measure(path) <= maxWidth) return std::string(path);
    // Paths written on this machine use "/", those typed on Windows "\": accept both.
    const std::size_t sep = path.find_last_of("\\/");
    // "C:\a.txt", "/a.txt" and a bare name have no folders to leave out, so they are only cut at
    // the end.
    const bool inRoot = sep == std::string_view::npos || sep == 0 || path[sep - 1] == ':';
    std::string base(path);
    if (!inRoot) {
        base = std::string(path.substr(0, prefixBytes(path, 3))) + " ..." + path[sep] +
               std::string(path.substr(sep + 1));
    }
    std::string shown = base;
    for (int width = measure(shown); width > maxWidth && width < 1000 && !base.empty();
         width = measure(shown)) {
        // The dots go on a copy, so each round removes a character of the text and not a dot. An
        // emptied base leaves just "..." and ends the loop.
        popCodePoint(base);
        shown = base + "...";
    }
    return shown;
}

}  // namespace vez
