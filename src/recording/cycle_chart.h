#pragma once
// The cycle-analysis chart ("Анализ"): per-cycle figures of the CLK views against the
// cycle number. Groups are reloaded only when marked, so the series live here between
// rebuilds and the chart component takes only the groups that changed.

#include <array>
#include <string_view>
#include <vector>

#include "core/station.h"
#include "recording/chart_axes.h"

namespace vez {

struct CycleChartGroup {
    ChartSeries left, right;
    int lines = 0;               // cycle lines taken
    long long largestCycle = 0;  // over the lines taken
};

struct CycleChartState {
    std::array<CycleChartGroup, kChartRows> groups;
};

struct CycleChartFigure {
    ChartAxis left, right, bottom;
    int background = 0, grid = 0;
    // Groups whose points were read again; the others keep theirs.
    std::array<bool, kChartRows> reloaded{};
};

// Rebuilds the marked groups and clears every mark. A mark names a group, or a CLK view
// whose lines changed; every group that shows a marked view is read again too. Nothing
// (nullopt) before start-up has finished.
std::optional<CycleChartFigure> rebuildCycleChart(Station& station, CycleChartState& state);

// The quantity lists ("ESRa" .. "EFe", "Нет") and the point-limit list.
const std::vector<std::string_view>& cycleQuantityItems();
const std::vector<std::string_view>& cyclePointLimitItems();

// The scale fields of the tab: ESR, Q, E, C, Ilk, EFq, EFe.
ChartScales cycleChartScales(const CycleChartOptions& options);

}  // namespace vez
