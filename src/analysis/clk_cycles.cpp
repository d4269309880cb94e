/*
 * Reads the file in one pass, collecting the number of each line that has a cycle and two
 * resistances from lines that also carry the general mark.
 */
#include "analysis/clk_cycles.h"

#include "recording/raw_columns.h"
#include "recording/stored_files.h"

namespace vez::analysis {
namespace {

constexpr std::size_t kEsrcFigure = 4, kEsrdFigure = 5;

}  // namespace

std::optional<ClkCycles> readClkCycles(const std::string& path) {
    ClkCycles clk;
    if (path.empty()) return clk;
    const auto lines = loadResultLines(path);
    if (!lines) return std::nullopt;
    for (const std::string& line : *lines) {
        const auto cycle = readInteger(line, kCycleColumn);
        if (!cycle) continue;
        // Noted before the mark is checked, so a cycle whose figures do not read still counts as
        // saved.
        clk.saved.insert(*cycle);
        if (columnText(line, kGeneralMarkColumn) != kGeneralMark) continue;
        const auto esrc = readNumber(line, kClkFigureColumns[kEsrcFigure]);
        const auto esrd = readNumber(line, kClkFigureColumns[kEsrdFigure]);
        if (esrc && esrd) clk.figures[*cycle] = {*esrc, *esrd};
    }
    return clk;
}

}  // namespace vez::analysis
