/*
 * Keeps the parsed form of each view's lines, so that a rebuild reads only lines added since the
 * last call. A view that was replaced or changed its time format is parsed again from the start.
 */
#include "recording/raw_line_cache.h"

#include <algorithm>

#include "recording/raw_columns.h"
#include "recording/time_field.h"

namespace vez {
namespace {

constexpr std::size_t kHeaderSearchLines = 68;

// The time format of the last column header among the first lines: -2 without one, -1
// for a time label of no known format.
int headerFormat(const LineList& lines) {
    const std::size_t searched = std::min(lines.size(), kHeaderSearchLines);
    // Goes backwards so that the last header found wins; an empty list skips the loop.
    for (std::size_t k = searched; k-- > 0;) {
        if (!isColumnHeader(lines[k])) continue;
        const std::string_view label = columnText(lines[k], kTimeColumn);
        for (int f = 0; f <= 4; ++f) {
            // RAW and CLK headers label time differently but share the index: "Time,h" and "Drt,h"
            // both give 2.
            if (label == columnText(rawColumnHeader(f), kTimeColumn) ||
                label == columnText(clkColumnHeader(f), kTimeColumn)) {
                return f;
            }
        }
        return -1;
    }
    return -2;
}

// On failure the value and its bit stay untouched, which tells an unreadable figure from a real
// zero.
void readFigure(std::string_view line, Column column, std::uint8_t bit, double& value,
                std::uint8_t& read) {
    if (const auto v = readNumber(line, column)) {
        value = *v;
        read |= bit;
    }
}

ParsedRawLine parseLine(std::string_view line, long long cycle, int format) {
    ParsedRawLine p;
    p.cycle = cycle;
    p.time = format >= 0 ? readTimeField(columnText(line, kTimeColumn), format) : 0.0;
    readFigure(line, kVoltageColumn, kReadU, p.u, p.read);
    readFigure(line, kCurrentColumn, kReadI, p.i, p.read);
    readFigure(line, kEsrColumn, kReadEsr, p.esr, p.read);
    readFigure(line, kChargeColumn, kReadQ, p.q, p.read);
    readFigure(line, kEnergyColumn, kReadE, p.e, p.read);
    return p;
}

}  // namespace

// The returned reference is the cache's own entry, and the next parse of the same view changes it.
const ParsedRawView& RawLineCache::parse(int view, const LineList& lines) {
    Entry& e = entries_[static_cast<std::size_t>(view)];
    const int format = headerFormat(lines);
    const std::size_t n = e.count;
    // Samples three known lines, for 100 lines those at 0, 50 and 99, instead of comparing all.
    // The size test must come before the indexing, as the view may have shrunk.
    const bool grown = format == e.format && n <= lines.size() &&
                       (n == 0 || (lines[0] == e.first && lines[n / 2] == e.middle &&
                                   lines[n - 1] == e.last));
    if (!grown) {
        e.parsed.lines.clear();
        e.count = 0;
        e.format = format;
    }
    e.parsed.hasHeader = format != -2;
    e.parsed.lines.reserve(lines.size());
    for (std::size_t k = e.count; k < lines.size(); ++k) {
        // Headers and blank separators have no cycle number and are left out, though they still
        // count as read.
        if (const auto cycle = readInteger(lines[k], kCycleColumn)) {
            e.parsed.lines.push_back(parseLine(lines[k], *cycle, format));
        }
    }
    // Counts source lines, not parsed ones, so that the next call resumes at the right index.
    e.count = lines.size();
    if (e.count > 0) {
        e.first = lines[0];
        e.middle = lines[e.count / 2];
        e.last = lines[e.count - 1];
    }
    return e.parsed;
}

}  // namespace vez
