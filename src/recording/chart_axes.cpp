/*
 * Turns scale field texts into ordered ranges and picks axis limits, ticks, time units and point
 * thinning for the charts. The two bottom-axis ladders are tables of segments searched by
 * firstRowAbove; they are built on first use and not changed afterwards. The functions share no
 * other state and can be called in any order.
 */
#include "recording/chart_axes.h"

#include <algorithm>

#include "core/number_text.h"

namespace vez {
namespace {

// Rows from..to in steps of `step`, each with the same increment and minor ticks.
struct LadderSegment {
    // `to` must lie a whole number of steps above `from`: the search compares x with `to` alone
    // and could otherwise step past it.
    double from, to, step, increment;
    int minorTicks;
};

// Segments must be in rising order. The limit is strictly above x: in the cycle ladder 21 gives
// 22, while 24 leaves its segment and gives 26.
std::optional<LadderRow> firstRowAbove(double x, const std::vector<LadderSegment>& segments) {
    for (const LadderSegment& s : segments) {
        if (s.to <= x) continue;
        double limit = s.from;
        while (limit <= x) limit += s.step;
        return LadderRow{limit, s.increment, s.minorTicks};
    }
    return std::nullopt;
}

std::vector<LadderSegment> cycleSegments() {
    std::vector<LadderSegment> s = {
        {10, 20, 1, 1, 0},          {22, 24, 2, 1, 0},          {26, 48, 2, 2, 1},
        {50, 100, 5, 5, 4},         {110, 200, 10, 10, 4},      {220, 240, 20, 10, 4},
        {260, 480, 20, 20, 4},      {500, 1000, 50, 50, 4},     {1100, 2000, 100, 100, 4},
        {2200, 2400, 200, 100, 4},  {2600, 4800, 200, 200, 4},  {5000, 10000, 500, 500, 4},
        {11000, 20000, 1000, 1000, 4}, {22000, 24000, 2000, 1000, 4},
        {26000, 48000, 2000, 2000, 4}, {50000, 100000, 5000, 5000, 4},
    };
    // From 120000 on the same 1-2-5 pattern repeats per decade, with 9 minor ticks.
    for (double m = 1e5; m <= 1e9; m *= 10) {
        // For m = 100000 the three segments run 120000 to 200000, 250000 to 450000 and 500000 to
        // 1000000.
        s.push_back({1.2 * m, 2 * m, 0.2 * m, 0.2 * m, 9});
        // These powers of ten are exact in a double, so the equality holds; the ladder then ends
        // at 2000000000, which still fits a 32-bit int.
        if (m == 1e9) break;
        s.push_back({2.5 * m, 4.5 * m, 0.5 * m, 0.5 * m, 9});
        s.push_back({5 * m, 10 * m, m, m, 9});
    }
    return s;
}

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

}  // namespace

ChartScales readChartScales(const std::array<std::string, 14>& texts,
                            const std::array<ScaleLimits, 7>& limits) {
    ChartScales scales;
    std::array<double, 14> values{};
    for (std::size_t f = 0; f < texts.size(); ++f) {
        const ScaleLimits limit = limits[f / 2];
        const auto value = parseNumber(trimmed(texts[f]));
        scales.bad[f] = !value || *value < limit.low || *value > limit.high;
        values[f] = scales.bad[f] ? 0.0 : *value;
    }
    for (std::size_t p = 0; p < scales.pairs.size(); ++p) {
        // "5" beside an unreadable field gives 0 to 5; "10" before "3", both within limits, gives
        // 3 to 10 with neither marked.
        scales.pairs[p] = {std::min(values[2 * p], values[2 * p + 1]),
                           std::max(values[2 * p], values[2 * p + 1])};
    }
    return scales;
}

ChartAxis scaleAxis(std::string_view caption, ChartScales::Pair pair) {
    ChartAxis axis;
    axis.caption = caption;
    axis.min = pair.min;
    axis.max = pair.max;
    axis.increment = (pair.max - pair.min) / 12;
    return axis;
}

std::optional<LadderRow> timeLadder(double x) {
    static const std::vector<LadderSegment> kSegments = {
        {10, 10, 1, 0.5, 3},    {11, 16, 1, 1, 4},      {17, 20, 1, 1, 3},
        {22, 24, 2, 1, 3},      {26, 36, 2, 2, 4},      {38, 48, 2, 2, 3},
        {50, 70, 5, 5, 4},      {75, 100, 5, 5, 3},     {110, 160, 10, 10, 4},
        {170, 200, 10, 10, 3},  {220, 240, 20, 10, 3},  {260, 360, 20, 20, 4},
        {380, 480, 20, 20, 3},  {500, 600, 50, 50, 4},
    };
    return firstRowAbove(x, kSegments);
}

LadderRow cycleLadder(double x) {
    static const std::vector<LadderSegment> kSegments = cycleSegments();
    if (auto row = firstRowAbove(x, kSegments)) return *row;
    const LadderSegment& last = kSegments.back();
    // Past the last row the axis stays at that row, so a caller gets a usable maximum for every x.
    return {last.to, last.increment, last.minorTicks};
}

std::size_t pointEvery(std::size_t lines, int limitChoice) {
    static constexpr std::array<std::size_t, 6> kLimits = {0, 5000, 2000, 1000, 500, 200};
    // This also keeps entry 0, whose limit is 0, away from the division.
    if (limitChoice < 1 || limitChoice >= static_cast<int>(kLimits.size())) return 1;
    const std::size_t limit = kLimits[static_cast<std::size_t>(limitChoice)];
    // Rounds up: 5001 lines at limit 5000 give (5001 + 4999) / 5000 = 2. The max keeps the step at
    // 1 when there are no lines.
    return std::max<std::size_t>(1, (lines + limit - 1) / limit);
}

// Each switch comes at 600 of the smaller unit (600 s, 600 min, 600 h), just where timeLadder
// ends, so only days can run past it.
TimeUnit timeUnitFor(double seconds) {
    if (seconds < 600) return {1, "Время, с"};
    if (seconds < 36000) return {60, "Время, м"};
    if (seconds < 2160000) return {3600, "Время, ч"};
    return {86400, "Время, сут"};
}

}  // namespace vez
