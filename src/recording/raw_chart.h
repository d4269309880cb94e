#pragma once
// The raw-data chart ("Графики"): from the RAW views and the tab's options to the
// chart's title, axes and 64 series. Live views and stored files go the same way.

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/station.h"
#include "recording/chart_axes.h"
#include "recording/raw_line_cache.h"

namespace vez {

inline constexpr int kRawChartSeries = 4 * kChartRows;

// The four series of group g are 4g + role: its running cycle's pair of series (left
// axis, right axis), then its previous cycle's. Series 2p and 2p + 1 form pair p.
enum RawSeriesRole { kLeftCurrent = 0, kRightCurrent = 1, kLeftPrevious = 2, kRightPrevious = 3 };

struct RawChartFigure {
    std::string title;
    ChartAxis left, right, bottom;
    bool againstTime = true;  // pairs 0..10: x grows along every series
    int background = 0, grid = 0;
    std::array<ChartSeries, kRawChartSeries> series;
};

// `previousBottom` is what the time axis keeps once the elapsed time passes its ladder;
// `cache` keeps the views' lines read between rebuilds. `betweenGroups` runs before each
// group's views are read and after each group's series are filled, so that a caller on the
// thread of the poll can serve it during a long rebuild; it may change the views.
RawChartFigure rawChartFigure(const Station& station, const ChartAxis& previousBottom,
                              RawLineCache& cache,
                              const std::function<void()>& betweenGroups = {});

// The choice lists of the tab, in their order.
const std::vector<std::string_view>& rawPairItems();
const std::vector<std::string_view>& rawCycleModeItems();
const std::vector<std::string_view>& rawPointLimitItems();

// The scale fields of the tab: U, I, P, R, ESR, Q, E.
ChartScales rawChartScales(const RawChartOptions& options);

}  // namespace vez
