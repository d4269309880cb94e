#pragma once
// The numbered lines of the RAW views read into numbers, kept between chart rebuilds.
// A live view only grows, so a rebuild reads just the lines added since the last one;
// a view that was replaced or cleared is read afresh.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/recording_state.h"

namespace vez {

// Which figures of a line read as numbers.
inline constexpr std::uint8_t kReadU = 1, kReadI = 2, kReadEsr = 4, kReadQ = 8, kReadE = 16;

struct ParsedRawLine {
    long long cycle = 0;
    double time = 0;  // s, read with the unit of the column header; 0 without one
    double u = 0, i = 0, esr = 0, q = 0, e = 0;
    std::uint8_t read = 0;
};

struct ParsedRawView {
    bool hasHeader = false;  // a column header among the first 68 lines
    std::vector<ParsedRawLine> lines;  // every line that starts with a cycle number
};

class RawLineCache {
public:
    const ParsedRawView& parse(int view, const LineList& lines);

private:
    struct Entry {
        ParsedRawView parsed;
        std::size_t count = 0;  // lines read so far
        int format = -2;        // time format of the header; -1 an unknown label, -2 none
        std::string first, middle, last;  // samples of the lines read, to see a replacement
    };
    std::array<Entry, kRawViews> entries_;
};

}  // namespace vez
