/*
 * Turns the fixed-column lines of a CLK file into tab-separated database fields. clkTimeFormat
 * finds the time format from the column header, and appendClkFields needs that number to read the
 * time of the lines below it. Both kinds of line yield the same number of fields, with "\N", the
 * null of PostgreSQL's COPY text format, where a kind has no value.
 */
#include "lab/clk_rows.h"

#include <array>

#include "analysis/csv_text.h"
#include "core/number_text.h"
#include "lab/db_text.h"
#include "recording/raw_columns.h"
#include "recording/time_field.h"

namespace vez::lab {
namespace {

using analysis::appendDecimal;
using analysis::appendInteger;
using analysis::appendScaled;

constexpr int kTimeFormats = 5;
constexpr int kSecondsDecimals = 7;
// Counts of figures after voltage and current; a step line's six are the first six of a cycle
// line's nine.
constexpr std::size_t kStepFigures = 6, kCycleFigures = 9;
// Where each figure's point moves to turn the file's unit into SI: Ue V, Ie mA, ESRa, Q mAh,
// E mWh, C F, ESRc, ESRd, Ilk mA, EFq % and EFe % (to a fraction).
constexpr std::array<int, 2 + kCycleFigures> kPlaces = {0, 3, 0, 3, 3, 0, 0, 0, 3, 2, 2};

std::string_view trimmed(std::string_view s) {
    const std::size_t from = s.find_first_not_of(' ');
    if (from == std::string_view::npos) return {};
    return s.substr(from, s.find_last_not_of(' ') + 1 - from);
}

}  // namespace

// The header must equal one of the known headers exactly; the index of the match is the format.
std::optional<int> clkTimeFormat(std::string_view columnHeader) {
    for (int f = 0; f < kTimeFormats; ++f) {
        if (columnHeader == clkColumnHeader(f)) return f;
    }
    return std::nullopt;
}

bool appendClkFields(std::string& row, std::string_view line, int timeFormat) {
    const auto cycle = readInteger(line, kCycleColumn);
    const bool cycleLine = columnText(line, kGeneralMarkColumn) == kGeneralMark;
    // A cycle's own line belongs to no single step, so its step and mode are not required and go
    // out as nulls.
    const auto step = cycleLine ? std::nullopt : readInteger(line, kStepColumn);
    const std::string_view mode = columnText(line, kModeColumn);
    const std::string_view time = columnText(line, kTimeColumn);
    if (!cycle || *cycle < 0 || (!cycleLine && (!step || !isMnemonic(mode))) ||
        time.find_first_not_of(' ') == std::string_view::npos) {
        return false;
    }
    std::array<Column, 2 + kCycleFigures> columns{kVoltageColumn, kCurrentColumn};
    std::copy(kClkFigureColumns.begin(), kClkFigureColumns.end(), columns.begin() + 2);
    const std::size_t count = 2 + (cycleLine ? kCycleFigures : kStepFigures);
    // Nothing after the last figure: a longer line is not a line of this kind.
    const Column& last = columns[count - 1];
    // The line must end exactly where its kind's last figure ends, so a cut line is refused as
    // well as a longer one.
    if (line.size() != last.pos + last.len) return false;
    // The figures are all parsed before the first append; that order is what leaves the row
    // untouched on a refusal.
    std::array<std::string_view, 2 + kCycleFigures> texts{};
    for (std::size_t k = 0; k < count; ++k) {
        texts[k] = trimmed(columnText(line, columns[k]));
        if (!parseNumber(texts[k], std::chars_format::fixed)) return false;
    }
    appendInteger(row, *cycle);
    row.push_back('\t');
    if (cycleLine) {
        row.append("\\N\t\\N");
    } else {
        appendInteger(row, *step);
        row.push_back('\t');
        row.append(mode);
    }
    row.push_back('\t');
    appendDecimal(row, readTimeField(time, timeFormat), kSecondsDecimals);
    // Runs over all 11 figures for both kinds: a step line fills 2 + 6 = 8 and gets three nulls, a
    // cycle line fills 2 + 9 = 11.
    for (std::size_t k = 0; k < 2 + kCycleFigures; ++k) {
        row.push_back('\t');
        if (k < count) {
            appendScaled(row, texts[k], kPlaces[k]);
        } else {
            row.append("\\N");
        }
    }
    return true;
}

}  // namespace vez::lab
