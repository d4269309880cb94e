/*
 * Turns CLK view lines into two point series per chart group, with the axes that frame them.
 * rebuildCycleChart hands the marked groups to reloadGroup, which parses lines through
 * readCycleLine, filters and thins them, and leaves the series in the caller's CycleChartState.
 * The marks in station.views carry the request and are cleared at the end. Axes are built afresh
 * on every rebuild, the bottom one from the largest cycle over all groups, reread or not.
 */
#include "recording/cycle_chart.h"

#include <algorithm>
#include <optional>

#include "recording/chart_sources.h"
#include "recording/raw_columns.h"

namespace vez {
namespace {

// Ties a list item to the CLK column it is read from and to a scale pair. Rows may share a pair:
// the three ESR quantities all use scale 0.
struct CycleQuantity {
    std::string_view item;
    Column column;
    std::string_view caption;
    int scale;  // ESR, Q, E, C, Ilk, EFq, EFe
    bool charge;  // drawn with the opposite sign under "-Q -E"
};

// The "Нет" row has no column of its own, so readCycleLine skips it before reading.
constexpr int kNone = 9;
// A row's position is the index held in parameterLeft and parameterRight and the position in
// cycleQuantityItems, so moving a row changes what an existing option selects.
const std::array<CycleQuantity, 10> kQuantities = {{
    {"ESRa", kClkFigureColumns[0], "ESRa, Ohm", 0, false},
    {"Q", kClkFigureColumns[1], "Q, mAh", 1, true},
    {"E", kClkFigureColumns[2], "E, mWh", 2, true},
    {"C", kClkFigureColumns[3], "C, F", 3, false},
    {"ESRc", kClkFigureColumns[4], "ESRc, Ohm", 0, false},
    {"ESRd", kClkFigureColumns[5], "ESRd, Ohm", 0, false},
    {"Ilk", kClkFigureColumns[6], "Ilk, mA", 4, false},
    {"EFq", kClkFigureColumns[7], "EFq, %", 5, false},
    {"EFe", kClkFigureColumns[8], "EFe, %", 6, false},
    {"Нет", {}, "", 0, false},
}};

// An index outside the table is clamped: -1 gives ESRa, 12 gives "Нет".
const CycleQuantity& quantity(int index) {
    return kQuantities[static_cast<std::size_t>(std::clamp(index, 0, kNone))];
}

ChartAxis quantityAxis(int index, const ChartScales& scales) {
    const CycleQuantity& q = quantity(index);
    ChartAxis axis;
    // Comparing rows rather than indexes lets an index clamped to the last row count as no
    // quantity too.
    if (&q == &quantity(kNone)) {
        axis.labels = false;
        return axis;
    }
    axis = scaleAxis(q.caption, scales.pairs[static_cast<std::size_t>(q.scale)]);
    axis.labels = !(axis.min == 0 && axis.max == 0);
    return axis;
}

// A cycle line whose cycle and needed figures read; nullopt for any other line.
struct CyclePoint {
    long long cycle = 0;
    std::optional<double> left, right;
};

// Accepts a cycle's general line, not its step lines. One unreadable figure rejects the whole
// line, so the other side loses that cycle as well; a side set to "Нет" stays empty and rejects
// nothing.
std::optional<CyclePoint> readCycleLine(std::string_view line, int left, int right,
                                        bool negate) {
    if (columnText(line, kGeneralMarkColumn) != kGeneralMark) return std::nullopt;
    const auto cycle = readInteger(line, kCycleColumn);
    if (!cycle) return std::nullopt;
    CyclePoint point{*cycle, {}, {}};
    // The pairs point into `point`, so the loop fills both sides in place. With negate, a Q of 850
    // is stored as -850 while an ESR keeps its sign.
    for (auto [index, value] : {std::pair{left, &point.left}, std::pair{right, &point.right}}) {
        if (index == kNone) continue;
        const CycleQuantity& q = quantity(index);
        const auto v = readNumber(line, q.column);
        if (!v) return std::nullopt;
        *value = q.charge && negate ? -*v : *v;
    }
    return point;
}

// Clearing comes before the source check, so a group without a source ends up empty and its old
// largestCycle no longer stretches the bottom axis.
void reloadGroup(const Station& station, int g, CycleChartGroup& group) {
    const CycleChartOptions& options = station.cycleChart;
    group.left.clear();
    group.right.clear();
    group.lines = 0;
    group.largestCycle = 0;
    const int view = chartSourceView(options.rows[static_cast<std::size_t>(g)].source);
    if (view < 0) return;
    std::vector<CyclePoint> points;
    for (const std::string& line : station.views.clk[static_cast<std::size_t>(view)]) {
        auto point =
            readCycleLine(line, options.parameterLeft, options.parameterRight, options.minusQE);
        // Hidden cycles are dropped before counting, so they affect neither the line count nor the
        // thinning step.
        if (!point || (point->cycle == 0 && options.hideCycle0) ||
            (point->cycle == 1 && options.hideCycle1)) {
            continue;
        }
        group.largestCycle = std::max(group.largestCycle, point->cycle);
        points.push_back(*point);
    }
    group.lines = static_cast<int>(points.size());
    // The step must be at least 1 for the loop to advance. With a step of 3, 11 points leave those
    // at 0, 3, 6 and 9; the last one is not drawn, though largestCycle has counted it.
    const std::size_t every = pointEvery(points.size(), options.pointCount);
    for (std::size_t p = 0; p < points.size(); p += every) {
        const auto x = static_cast<double>(points[p].cycle);
        if (points[p].left) {
            group.left.x.push_back(x);
            group.left.y.push_back(*points[p].left);
        }
        if (points[p].right) {
            group.right.x.push_back(x);
            group.right.y.push_back(*points[p].right);
        }
    }
}

}  // namespace

const std::vector<std::string_view>& cycleQuantityItems() {
    static const std::vector<std::string_view> kItems = [] {
        std::vector<std::string_view> items;
        for (const CycleQuantity& q : kQuantities) items.push_back(q.item);
        return items;
    }();
    return kItems;
}

const std::vector<std::string_view>& cyclePointLimitItems() {
    static const std::vector<std::string_view> kItems = {
        "Все цклы", "5000 цклв", "2000 цклв", "1000 цклв", "500 циклв", "200 циклв"};
    return kItems;
}

// The limits stand in the order of CycleQuantity::scale: ESR, Q, E, C, Ilk, EFq, EFe.
ChartScales cycleChartScales(const CycleChartOptions& options) {
    constexpr ScaleLimits kWide{-999999, 9999999};
    constexpr ScaleLimits kLarge{-9999999, 99999999};
    constexpr ScaleLimits kPercent{-9999, 99999};
    return readChartScales(options.scaleTexts,
                           {kWide, kLarge, kLarge, kLarge, kWide, kPercent, kPercent});
}

// Returning early before start-up has finished leaves the marks set, so the first later call still
// loads the groups.
std::optional<CycleChartFigure> rebuildCycleChart(Station& station, CycleChartState& state) {
    if (!station.app.ready) return std::nullopt;
    const CycleChartOptions& options = station.cycleChart;
    const ChartScales scales = cycleChartScales(options);
    CycleChartFigure figure;
    figure.background = options.background;
    figure.grid = options.grid;
    figure.left = quantityAxis(options.parameterLeft, scales);
    figure.right = quantityAxis(options.parameterRight, scales);

    long long largest = 0;
    for (int g = 0; g < kChartRows; ++g) {
        const auto gi = static_cast<std::size_t>(g);
        CycleChartGroup& group = state.groups[gi];
        // A mark names a group, or the CLK view of the same number that changed: a
        // group also reloads when the view it shows is marked.
        const int view = chartSourceView(options.rows[gi].source);
        // Mark 2 rereads group 2 whatever it shows, and also group 0 if that shows view 2.
        if (station.views.cycleChartReload[gi] ||
            (view >= 0 && station.views.cycleChartReload[static_cast<std::size_t>(view)])) {
            reloadGroup(station, g, group);
            figure.reloaded[gi] = true;
        }
        const CycleChartRow& row = options.rows[gi];
        const int marker = markerStyle(options.pointStyles[gi]);
        // Styles are set on groups that were not reread too, so a new colour needs no parsing.
        group.left.style = {row.leftColour, marker};
        group.right.style = {row.rightColour, marker};
        largest = std::max(largest, group.largestCycle);
    }
    // Cleared after the loop, because one mark may concern several groups and a later group must
    // still see it.
    station.views.cycleChartReload.fill(false);
    station.views.cycleChartRebuild = false;

    const LadderRow row = cycleLadder(static_cast<double>(largest));
    figure.bottom = {"Циклы заряда-разряда", 0, row.max, row.increment, row.minorTicks, true};
    return figure;
}

}  // namespace vez
