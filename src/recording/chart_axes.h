#pragma once
// What both charts hand to the chart component besides their points: axes with their
// ranges and ticks, the series' colours and markers, the scale fields' reading and the
// tick ladders of the bottom axes.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/options.h"

namespace vez {

// A value axis; minorTicks -1 leaves the ticks to the component around `increment`,
// otherwise the ticks fall exactly every `increment` with that many minor ticks between.
struct ChartAxis {
    std::string caption;
    double min = 0.0, max = 0.0, increment = 0.0;
    int minorTicks = -1;
    bool labels = true;
};

// -1 = no markers; 0..7 the component's marker styles in their order.
struct SeriesStyle {
    int colour = 0;
    int marker = -1;
};

struct ChartSeries {
    SeriesStyle style;
    std::vector<double> x, y;
    void clear() {
        x.clear();
        y.clear();
    }
};

// A marker list entry (0 = none, 1..8) as a series marker style.
inline int markerStyle(int markerEntry) {
    return markerEntry >= 1 && markerEntry <= 8 ? markerEntry - 1 : -1;
}

// The light red of a scale field that does not read.
inline constexpr int kBadScaleColour = bgr(0xFF, 0xAF, 0xAF);

struct ScaleLimits {
    double low, high;
};

// Seven minimum-maximum pairs read from the 14 scale fields (minimum then maximum).
struct ChartScales {
    struct Pair {
        double min = 0.0, max = 0.0;
    };
    std::array<Pair, 7> pairs{};
    std::array<bool, 14> bad{};  // the fields shown light red
};

// A field that does not read or lies outside its pair's limits counts as 0 and is
// marked; each pair is then put in order.
ChartScales readChartScales(const std::array<std::string, 14>& texts,
                            const std::array<ScaleLimits, 7>& limits);

// A vertical axis over a scale pair: twelve intervals, never inverted.
ChartAxis scaleAxis(std::string_view caption, ChartScales::Pair pair);

// The first ladder row whose limit exceeds x: the axis maximum, its increment and
// minor ticks (the axis starts at 0).
struct LadderRow {
    double max = 0.0, increment = 0.0;
    int minorTicks = 0;
};
// Elapsed time in its unit; nullopt from 600 on, where the axis keeps its maximum.
std::optional<LadderRow> timeLadder(double x);
// Cycle numbers, up to 2000000000.
LadderRow cycleLadder(double x);

// The point limit of both charts: entry 0 takes every line, entries 1..5 at most 5000,
// 2000, 1000, 500 or 200. A series takes the first line and then every k-th, k the
// smallest with lines / k within the limit.
std::size_t pointEvery(std::size_t lines, int limitChoice);

struct TimeUnit {
    double seconds;
    std::string_view caption;
};
// Seconds, minutes, hours or days by the longest elapsed time drawn.
TimeUnit timeUnitFor(double seconds);

}  // namespace vez
