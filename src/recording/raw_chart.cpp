/*
 * Builds the raw-data chart from the parsed lines of the RAW views. The chosen pair says which
 * quantity goes on each axis, and the lines of each group's shown cycle are walked into buffers
 * that hold left and right points together with running totals of time, charge and energy. All
 * groups are walked before a series is finished, because the time unit depends on the longest
 * elapsed time among them. The buffers are then thinned to the point limit, converted to that unit
 * and moved into the figure.
 */
#include "recording/raw_chart.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "recording/chart_sources.h"

namespace vez {
namespace {

// What a series plots: the measured figures, the ones derived from them, the charge and
// energy accumulated over the cycle or the step's own, and elapsed time.
enum class Quantity { None, U, I, P, R, Esr, CycleQ, CycleE, StepQ, StepE, Time };

// The scale pair (U, I, P, R, ESR, Q, E), colour swatch and axis caption of a quantity.
struct QuantityAxis {
    int index;
    std::string_view caption;
};

// Voltage, Time and None share the default entry. That does no harm for Time, whose axis takes its
// caption from the time unit, nor for None, whose series stays without points.
QuantityAxis axisOf(Quantity q) {
    switch (q) {
        case Quantity::I: return {1, "Ток, мА"};
        case Quantity::P: return {2, "Мощность, мВт"};
        case Quantity::R: return {3, "Сопротивление, кОм"};
        case Quantity::Esr: return {4, "ESR, Ом"};
        case Quantity::CycleQ:
        case Quantity::StepQ: return {5, "Заряд, мА·ч"};
        case Quantity::CycleE:
        case Quantity::StepE: return {6, "Энергия, мВт·ч"};
        default: break;
    }
    return {0, "Напряжение, В"};
}

// Axes are listed apart from the plotted quantities because a single-curve pair still needs both
// vertical axes: U(Q) scales left and right by voltage, yet its right series is None.
struct Pair {
    std::string_view item, title;
    Quantity leftAxis, rightAxis, bottomAxis;
    Quantity leftY, rightY, x;
};

using Q = Quantity;
// The position here is the value of the tab's parameter option, and rawPairItems lists the names
// in the same order, so a new pair shifts the meaning of those after it. The ESR(U) and ESR(I)
// curves are on the right side, the other single curves on the left.
const std::array<Pair, 19> kPairs = {{
    {"U(t), I(t)", "Графики U(t), I(t).", Q::U, Q::I, Q::Time, Q::U, Q::I, Q::Time},
    {"U(t), P(t)", "Графики U(t), P(t).", Q::U, Q::P, Q::Time, Q::U, Q::P, Q::Time},
    {"U(t), R(t)", "Графики U(t), R(t).", Q::U, Q::R, Q::Time, Q::U, Q::R, Q::Time},
    {"U(t), Q(t)", "Графики U(t), Q(t).", Q::U, Q::CycleQ, Q::Time, Q::U, Q::CycleQ, Q::Time},
    {"U(t), E(t)", "Графики U(t), E(t).", Q::U, Q::CycleE, Q::Time, Q::U, Q::CycleE, Q::Time},
    {"ESR(t), U(t)", "Графики ESR(t), U(t).", Q::Esr, Q::U, Q::Time, Q::Esr, Q::U, Q::Time},
    {"ESR(t), I(t)", "Графики ESR(t), I(t).", Q::Esr, Q::I, Q::Time, Q::Esr, Q::I, Q::Time},
    {"P(t), I(t)", "Графики P(t), I(t).", Q::P, Q::I, Q::Time, Q::P, Q::I, Q::Time},
    {"R(t), I(t)", "Графики R(t), I(t).", Q::R, Q::I, Q::Time, Q::R, Q::I, Q::Time},
    {"Q(t), I(t)", "Графики Q(t), I(t).", Q::CycleQ, Q::I, Q::Time, Q::CycleQ, Q::I, Q::Time},
    {"E(t), I(t)", "Графики E(t), I(t).", Q::CycleE, Q::I, Q::Time, Q::CycleE, Q::I, Q::Time},
    {"ESR(U)", "График ESR(U)", Q::Esr, Q::Esr, Q::U, Q::None, Q::Esr, Q::U},
    {"ESR(I)", "График ESR(I)", Q::Esr, Q::Esr, Q::I, Q::None, Q::Esr, Q::I},
    {"U(Q)", "График U(Q)", Q::U, Q::U, Q::CycleQ, Q::U, Q::None, Q::CycleQ},
    {"U(E)", "График U(E)", Q::U, Q::U, Q::CycleE, Q::U, Q::None, Q::CycleE},
    {"U(-Q)", "График U(-Q)", Q::U, Q::U, Q::StepQ, Q::U, Q::None, Q::StepQ},
    {"U(-E)", "График U(-E)", Q::U, Q::U, Q::StepE, Q::U, Q::None, Q::StepE},
    {"U(I)", "График U(I)", Q::U, Q::U, Q::I, Q::U, Q::None, Q::I},
    {"I(U)", "График I(U)", Q::I, Q::I, Q::U, Q::I, Q::None, Q::U},
}};

// One line of a cycle: its figures and the charge and energy since the cycle began.
struct Sample {
    // q and e are the step's own figures as read from the line, while elapsed, cycleQ and cycleE
    // are totals that walkCycle carries from line to line.
    double elapsed = 0, u = 0, i = 0, esr = 0, q = 0, e = 0, cycleQ = 0, cycleE = 0;
};

// Gives nothing where the quantity has no meaning for the line, and the point is then left out.
// Volts times milliamps give mW, with the sign of the current; volts over milliamps give kOhm, so
// 3 V at -1500 mA is 0.002. Resistance exists only while discharging from a positive voltage, and
// an ESR of zero counts as not measured.
std::optional<double> valueOf(Quantity q, const Sample& s) {
    switch (q) {
        case Q::U: return s.u;
        case Q::I: return s.i;
        case Q::P: return s.i * std::abs(s.u);
        case Q::R:
            if (s.u > 0 && s.i < 0) return std::abs(s.u / s.i);
            return std::nullopt;
        case Q::Esr:
            if (s.esr != 0) return s.esr;
            return std::nullopt;
        case Q::CycleQ: return s.cycleQ;
        case Q::CycleE: return s.cycleE;
        // The discharge of the step, drawn positive.
        case Q::StepQ:
            if (s.q < 0) return -s.q;
            return std::nullopt;
        case Q::StepE:
            if (s.e < 0) return -s.e;
            return std::nullopt;
        case Q::Time: return s.elapsed;
        case Q::None: break;
    }
    return std::nullopt;
}

// The figures a pair reads besides the cycle and the time.
std::uint8_t needsOf(const Pair& pair) {
    std::uint8_t n = 0;
    // Power and resistance each need both voltage and current; Time and None add no bit. For U(t),
    // R(t) the result is kReadU | kReadI.
    for (Quantity q : {pair.leftY, pair.rightY, pair.x}) {
        if (q == Q::U || q == Q::P || q == Q::R) n |= kReadU;
        if (q == Q::I || q == Q::P || q == Q::R) n |= kReadI;
        if (q == Q::Esr) n |= kReadEsr;
        if (q == Q::CycleQ || q == Q::StepQ) n |= kReadQ;
        if (q == Q::CycleE || q == Q::StepE) n |= kReadE;
    }
    return n;
}

// Points of one series before the point limit, with the taken line each came from
// while a limit applies.
struct SeriesBuffer {
    std::vector<double> x, y;
    // Filled only when limited is set; it then runs parallel to x and y, and fillSeries relies on
    // that to thin the points.
    std::vector<int> line;
    int lines = 0;  // lines taken by the walks that fed this series
    bool limited = false;
};

// Walks the lines of the view's shown cycle from `start` seconds, adding each taken line
// to the two series; returns the elapsed end time.
double walkCycle(const ParsedRawView& view, long long shown, const Pair& pair, double start,
                 SeriesBuffer& left, SeriesBuffer& right) {
    // Handing back the start time unchanged lets a missing previous cycle drop out of a continuous
    // curve without shifting the running one.
    if (!view.hasHeader || shown < 0) return start;
    const std::uint8_t needs = needsOf(pair);
    for (SeriesBuffer* b : {&left, &right}) {
        b->x.reserve(b->x.size() + view.lines.size());
        b->y.reserve(b->y.size() + view.lines.size());
    }
    Sample s;
    s.elapsed = start;
    // Starting from zero makes the first taken line contribute its whole time, charge and energy.
    double lastTime = 0, lastQ = 0, lastE = 0;
    // Numbering goes on from an earlier walk into the same series, so two joined cycles are
    // thinned as one sequence.
    int taken = left.lines;
    for (const ParsedRawLine& line : view.lines) {
        // A line lacking any needed figure is passed over whole and does not move the last values,
        // so the next taken line of the step brings the increase for both.
        if (line.cycle != shown || (line.read & needs) != needs) continue;
        s.u = line.u;
        s.i = line.i;
        s.esr = line.esr;
        s.q = line.q;
        s.e = line.e;
        // Within a step the increase is added; a step starts again from its own values.
        const bool sameStep = line.time >= lastTime;
        // A time lower than the last marks a new step. Times 10, 20, 5 with charges 1, 2, 0.5 give
        // elapsed 10, 20, 25 and cycle charge 1, 2, 2.5.
        s.elapsed += sameStep ? line.time - lastTime : line.time;
        s.cycleQ += sameStep ? s.q - lastQ : s.q;
        s.cycleE += sameStep ? s.e - lastE : s.e;
        lastTime = line.time;
        lastQ = s.q;
        lastE = s.e;
        // A point needs both coordinates, so one series may skip a line that the other keeps.
        const auto add = [&](SeriesBuffer& series, Quantity yq) {
            const auto x = valueOf(pair.x, s);
            const auto y = valueOf(yq, s);
            if (!x || !y) return;
            series.x.push_back(*x);
            series.y.push_back(*y);
            if (series.limited) series.line.push_back(taken);
        };
        add(left, pair.leftY);
        add(right, pair.rightY);
        // Counted even when neither series gained a point, since the numbers stand for lines and
        // not for points.
        ++taken;
    }
    left.lines = right.lines = taken;
    return s.elapsed;
}

// Consumes the buffer: its points are thinned in place, divided by xUnit and moved out. A step
// above 1 requires a buffer filled with limited set, as the line numbers are read then.
void fillSeries(ChartSeries& out, SeriesBuffer& in, int limitChoice, double xUnit) {
    const auto every = static_cast<int>(pointEvery(static_cast<std::size_t>(in.lines), limitChoice));
    if (every > 1) {
        std::size_t kept = 0;
        for (std::size_t p = 0; p < in.x.size(); ++p) {
            if (in.line[p] % every != 0) continue;
            // Writing into the same vectors works because kept never runs ahead of p.
            in.x[kept] = in.x[p];
            in.y[kept] = in.y[p];
            ++kept;
        }
        in.x.resize(kept);
        in.y.resize(kept);
    }
    if (xUnit != 1) {
        for (double& x : in.x) x /= xUnit;
    }
    out.x = std::move(in.x);
    out.y = std::move(in.y);
}

}  // namespace

const std::vector<std::string_view>& rawPairItems() {
    static const std::vector<std::string_view> kItems = [] {
        std::vector<std::string_view> items;
        for (const Pair& p : kPairs) items.push_back(p.item);
        return items;
    }();
    return kItems;
}

const std::vector<std::string_view>& rawCycleModeItems() {
    static const std::vector<std::string_view> kItems = {"Текущ. цикл", "Тк.+ пред. Л",
                                                         "Тк.+ пред. З"};
    return kItems;
}

// The first entry means no limit, matching dataChoice 0, for which rawChartFigure records no line
// numbers.
const std::vector<std::string_view>& rawPointLimitItems() {
    static const std::vector<std::string_view> kItems = {
        "Все точки", "5000 тчк", "2000 тчк", "1000 тчк", "500 точек", "200 точек"};
    return kItems;
}

ChartScales rawChartScales(const RawChartOptions& options) {
    constexpr ScaleLimits kLimits{-999999, 9999999};
    return readChartScales(options.scaleTexts, {kLimits, kLimits, kLimits, kLimits, kLimits,
                                                kLimits, kLimits});
}

RawChartFigure rawChartFigure(const Station& station, const ChartAxis& previousBottom,
                              RawLineCache& cache, const std::function<void()>& betweenGroups) {
    const RawChartOptions& options = station.rawChart;
    // An option outside the table falls to the nearest end: -1 picks the first pair, 25 the last.
    const Pair& pair =
        kPairs[static_cast<std::size_t>(std::clamp(options.parameter, 0, int{kPairs.size()} - 1))];
    const ChartScales scales = rawChartScales(options);
    const auto axis = [&](Quantity q) {
        const QuantityAxis a = axisOf(q);
        return scaleAxis(a.caption, scales.pairs[static_cast<std::size_t>(a.index)]);
    };

    RawChartFigure figure;
    figure.title = pair.title;
    figure.left = axis(pair.leftAxis);
    figure.right = axis(pair.rightAxis);
    figure.againstTime = pair.x == Q::Time;
    if (pair.leftAxis == Q::Esr && figure.againstTime) figure.left.min += 1e-12;
    // A time axis is filled in further down, once the longest elapsed time is known.
    if (!figure.againstTime) figure.bottom = axis(pair.bottomAxis);
    figure.background = options.background;
    figure.grid = options.grid;

    // Running cycles in groups 0..15; previous cycles drawn apart (from 0) in 16..31.
    std::array<SeriesBuffer, kRawChartSeries> buffers;
    for (SeriesBuffer& b : buffers) b.limited = options.dataChoice != 0;
    double longest = 0;
    const int mode = options.cycleCount;
    for (int g = 0; g < kChartRows; ++g) {
        const RawChartRow& row = options.rows[static_cast<std::size_t>(g)];
        const int view = chartSourceView(row.source);
        if (view < 0) continue;
        const RawView& current = station.views.raw[static_cast<std::size_t>(view)];
        // A row whose running view shows no cycle is skipped whole, its previous cycle included.
        if (current.shownCycle < 0) continue;
        if (betweenGroups) betweenGroups();
        const auto series = [&](int role) -> SeriesBuffer& {
            return buffers[static_cast<std::size_t>(4 * g + role)];
        };
        // The shown cycle is read here, after the callback has run, because the callback may
        // change the views.
        const auto walk = [&](int v, double start, int leftRole, int rightRole) {
            const RawView& raw = station.views.raw[static_cast<std::size_t>(v)];
            return walkCycle(cache.parse(v, raw.lines), raw.shownCycle, pair, start,
                             series(leftRole), series(rightRole));
        };
        double start = 0;
        // Only the time is carried over: if the previous cycle ended at 3600 s, a running line at
        // 10 s is drawn at 3610 s, while cycle charge and energy start again from zero.
        if (mode == 1) {
            // One continuous curve: the running cycle goes on where the previous ended.
            start = walk(view + 16, 0, kLeftCurrent, kRightCurrent);
        } else if (mode == 2) {
            // Both cycles start at zero here, so the time axis must cover the longer of the two.
            longest = std::max(longest, walk(view + 16, 0, kLeftPrevious, kRightPrevious));
        }
        longest = std::max(longest, walk(view, start, kLeftCurrent, kRightCurrent));
    }

    double xUnit = 1;
    if (figure.againstTime) {
        const TimeUnit unit = timeUnitFor(longest);
        // Buffers hold seconds; fillSeries divides x by this so that points and axis share a unit.
        // Other pairs keep 1, leaving x as it is.
        xUnit = unit.seconds;
        figure.bottom.caption = unit.caption;
        if (const auto row = timeLadder(longest / unit.seconds)) {
            figure.bottom.max = row->max;
            figure.bottom.increment = row->increment;
            figure.bottom.minorTicks = row->minorTicks;
        } else {
            figure.bottom.max = previousBottom.max;
            figure.bottom.increment = previousBottom.increment;
            figure.bottom.minorTicks = previousBottom.minorTicks;
        }
    }

    for (int s = 0; s < kRawChartSeries; ++s) {
        const auto si = static_cast<std::size_t>(s);
        const int g = s / 4;
        const bool leftSide = s % 2 == 0;
        const RawChartRow& row = options.rows[static_cast<std::size_t>(g)];
        ChartSeries& out = figure.series[si];
        // The colour follows the plotted quantity, not the axis, so a curve has the same swatch on
        // either side.
        const Quantity shown = leftSide ? pair.leftY : pair.rightY;
        out.style.colour = row.colours[static_cast<std::size_t>(axisOf(shown).index)];
        out.style.marker = markerStyle(options.pointStyles[static_cast<std::size_t>(g)]);
        fillSeries(out, buffers[si], options.dataChoice, xUnit);
        // Runs after the fourth series of a group, when s % 4 is 3.
        if (betweenGroups && s % 4 == kRightPrevious) betweenGroups();
    }
    return figure;
}

}  // namespace vez
