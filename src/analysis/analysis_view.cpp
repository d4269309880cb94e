/*
 * Translates between a station's chart sources and the test files behind them, and words bin
 * widths and file problems for the operator. A source is first turned into a view number, where a
 * negative one means that it names no test.
 */
#include "analysis/analysis_view.h"

#include "recording/chart_commands.h"
#include "recording/chart_sources.h"

namespace vez::analysis {

std::string sourceTestPath(const Station& station, int source) {
    const int view = chartSourceView(source);
    if (view < 0) return {};
    if (view < kChannels)
        return station.programSet.programs[static_cast<std::size_t>(view)].rawFileName;
    // Stored files are numbered from 1, so view kFileSlots asks for file 1.
    return heldClkFile(station, view - kFileSlots + 1);
}

int initialSource(const Station& station) {
    const int first = station.cycleChart.rows[0].source;
    return chartSourceView(first) >= 0 ? first : 1 + kFileSlots;
}

std::string binItem(int millivolts) { return std::to_string(millivolts) + " мВ"; }

std::string problemText(const FileProblem& p) {
    using Kind = FileProblem::Kind;
    switch (p.kind) {
        case Kind::Missing:
            return p.path + ": файла нет";
        case Kind::Unreadable:
            return p.path + ": не удалось прочитать";
        case Kind::NoColumnHeader:
            return p.path + ": поврежден (нет заголовка столбцов), пропущен";
        case Kind::BadLines:
            return p.path + ": поврежден, пропущено строк: " + std::to_string(p.lines);
    }
    // Reached for a kind outside the enumeration; the path alone is still shown.
    return p.path;
}

}  // namespace vez::analysis
