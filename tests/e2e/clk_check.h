#pragma once
// Holds a CLK file against the simulator's truth: every step (in the per-step mode) and every
// cycle that ended in a written cycle has exactly one line, and its figures are those of the
// points the analyzer stored, within the rounding of the file and of the RAW lines they were
// summed from. C, ESRc and ESRd are not held here.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "result_files_check.h"

namespace vez::test {

struct ClkTally {
    long lines = 0, missing = 0, duplicated = 0, wrong = 0;
    std::vector<std::string> faults;  // the first few, for the failure message
    void fault(long& count, const std::string& what) {
        ++count;
        if (faults.size() < 10) faults.push_back(what);
    }
};

namespace clk_detail {

// Half a unit of the last digit a compact format of `width` characters keeps for `x`, taking
// the sign's place as taken: the rounding error of a RAW figure that the sums read back.
inline double inputRounding(double x, int width) {
    const double a = std::fabs(x);
    int whole = 0;
    for (double limit = 1; a >= limit && whole < width; limit *= 10) ++whole;
    const int decimals = std::max(0, width - 2 - whole);
    return 0.5 * std::pow(10.0, -decimals);
}

// A figure and how far the workstation's own value may be from it, given that it sums RAW
// lines rounded to their digits rather than the values sent.
struct Figure {
    double value = 0, slack = 0;
};

struct Line {
    long endedAt = 0;  // index of the point that ended the step or cycle
    double duration = 0, voltage = 0, current = 0;  // s, V, mA of the last point
    double durationSlack = 0;
    Figure esra, charge, energy, ilk, efq, efe;
};

using Key = std::pair<long, long>;  // cycle, step; step 0 is the cycle line

struct Point {
    long cycle, step;
    bool end;
    double t, u, i, esr;  // s, V, mA, ohm as sent
};

inline Point pointOf(const sim::MeasuredPoint& p, const CurrentScales& scales) {
    const sim::StepTime st = sim::stepTime(p.stepTicks);
    return {static_cast<long>(p.cycle),
            std::min<long>(p.stepIndex, 98) + 1,
            modeMnemonic(p.mode) == "END",
            static_cast<double>(std::uint64_t{st.mantissa} << st.exponent) * kTickSeconds,
            sentVoltage(p),
            sentCurrent(p) * 1000 * scales[std::min<std::size_t>(p.stepIndex, kSteps - 1)],
            sentEsr(p)};
}

// The lines the workstation writes for the points, by the figures' definitions: trapezoid
// charge and energy from the start of each step, time-weighted ESR, and per cycle the charge
// and energy in and out, the leakage current and the efficiencies.
inline std::map<Key, Line> expectedLines(const std::vector<Point>& points) {
    std::map<Key, Line> out;
    struct Step {
        double q = 0, qSlack = 0, e = 0, eSlack = 0, esrSum = 0, esrSlack = 0, esrTime = 0;
    } step;
    struct Cycle {
        double qIn = 0, qOut = 0, eIn = 0, eOut = 0, qSlack = 0, eSlack = 0, hours = 0;
        double esraSum = 0, esraSlack = 0, timeSlack = 0;
        int esraCount = 0;
    } cycle;
    for (std::size_t k = 0; k < points.size(); ++k) {
        const Point& p = points[k];
        const Point* prev = k > 0 ? &points[k - 1] : nullptr;
        const bool cycleDiffers = prev && prev->cycle != p.cycle;
        const bool stepChange = cycleDiffers || (prev && prev->step != p.step);
        if (prev && (stepChange || p.end)) {
            Line line;
            line.endedAt = static_cast<long>(k);
            line.duration = prev->t;
            line.durationSlack = 0.002 + prev->t * 1e-4;
            line.voltage = prev->u;
            line.current = prev->i;
            const double hours = prev->t / 3600;
            line.esra = {step.esrTime > 0 ? step.esrSum / step.esrTime : step.esrSum,
                         step.esrTime > 0 ? step.esrSlack / step.esrTime : step.esrSlack};
            line.charge = {step.q, step.qSlack};
            line.energy = {step.e, step.eSlack};
            out[{prev->cycle, prev->step}] = line;
            cycle.hours += hours;
            cycle.timeSlack += 0.005 / 3600;
            if (line.esra.value > 9.9e-6) {
                cycle.esraSum += line.esra.value;
                cycle.esraSlack += line.esra.slack;
                ++cycle.esraCount;
            }
            if (cycleDiffers || p.end) {
                Line c = line;
                c.duration = cycle.hours * 3600;
                c.durationSlack = cycle.timeSlack * 3600 + 0.002;
                c.esra = {cycle.esraCount ? cycle.esraSum / cycle.esraCount : 0,
                          cycle.esraCount ? cycle.esraSlack / cycle.esraCount : 1e-9};
                c.charge = {cycle.qOut, cycle.qSlack};
                c.energy = {cycle.eOut, cycle.eSlack};
                const double net = cycle.qIn + cycle.qOut;
                c.ilk = {cycle.hours > 0 ? net / cycle.hours : 0,
                         cycle.hours > 0 ? 2 * cycle.qSlack / cycle.hours +
                                               std::fabs(net) * cycle.timeSlack / (cycle.hours * cycle.hours)
                                         : 0};
                const auto efficiency = [](double in, double outSum, double inSlack, double outSlack) {
                    if (in == 0) return Figure{0, 0.05};
                    const double v = std::clamp(-outSum / in * 100, -99.9, 999.9);
                    return Figure{v, 100 * (outSlack / std::fabs(in) +
                                            std::fabs(outSum) * inSlack / (in * in))};
                };
                c.efq = efficiency(cycle.qIn, cycle.qOut, cycle.qSlack, cycle.qSlack);
                c.efe = efficiency(cycle.eIn, cycle.eOut, cycle.eSlack, cycle.eSlack);
                out[{prev->cycle, 0}] = c;
            }
        }
        if (cycleDiffers) cycle = {};
        if (stepChange) step = {};
        // The first point of a step pairs with itself from the step's start.
        const bool first = !prev || stepChange;
        const double lastT = first ? 0 : prev->t;
        const double iPrev = first ? p.i : prev->i, uPrev = first ? p.u : prev->u;
        const double dt = (p.t - lastT) / 3600;
        const double dq = dt * (p.i + iPrev) * 0.5;
        const double de = (p.u * p.i + uPrev * iPrev) * dt * 0.5;
        const double iRound = inputRounding(p.i, 7) + inputRounding(iPrev, 7);
        const double dqSlack = dt * 0.5 * iRound + 1e-12;
        const double deSlack =
            dt * 0.5 * (iRound * (std::fabs(p.u) + 1e-3) + 1e-4 * (std::fabs(p.i) + std::fabs(iPrev))) + 1e-12;
        step.q += dq;
        step.qSlack += dqSlack;
        step.e += de;
        step.eSlack += deSlack;
        (dq >= 0 ? cycle.qIn : cycle.qOut) += dq;
        (de >= 0 ? cycle.eIn : cycle.eOut) += de;
        cycle.qSlack += dqSlack;
        cycle.eSlack += deSlack;
        const double stepDt = (p.t - lastT) / 3600;
        step.esrSum += stepDt * p.esr;
        step.esrSlack += stepDt * inputRounding(p.esr, 6);
        if (p.esr != 0) step.esrTime += stepDt;
    }
    return out;
}

inline bool holds(const Written& w, const Figure& f) {
    return std::fabs(w.value - f.value) <= w.unit * 0.5 + f.slack + 1e-9 * std::fabs(f.value);
}

}  // namespace clk_detail

// Compares the CLK file with the lines the channel's stored points make. `truth` holds every
// point the analyzer stored on the channel, in order; lines ended by the points up to
// `taken` (an index into it) must be there, later ones may be. `saved` says which cycles the
// save rule writes; `perStep` is the CLK mode "По каждому шагу".
inline ClkTally compareClkWithTruth(const std::filesystem::path& clk,
                                    const std::vector<sim::MeasuredPoint>& truth,
                                    const CurrentScales& scales, long taken, bool perStep,
                                    const std::function<bool(long)>& saved) {
    using namespace clk_detail;
    ClkTally tally;
    std::vector<Point> points;
    points.reserve(truth.size());
    for (const auto& p : truth) points.push_back(pointOf(p, scales));
    const std::map<Key, Line> expected = expectedLines(points);

    std::map<Key, int> seen;
    const auto lines = readTextFile(clk.string());
    if (!lines) {
        tally.fault(tally.missing, "no CLK file " + clk.string());
        return tally;
    }
    for (const std::string& text : *lines) {
        const auto cycle = readInteger(text, kCycleColumn);
        if (!cycle || isColumnHeader(text)) continue;
        const bool general = columnText(text, kGeneralMarkColumn) == kGeneralMark;
        const auto step = general ? std::optional<long long>(0) : readInteger(text, kStepColumn);
        if (!step) continue;
        ++tally.lines;
        const Key key{static_cast<long>(*cycle), static_cast<long>(*step)};
        const std::string name = "cycle " + std::to_string(key.first) +
                                 (general ? " line" : " step " + std::to_string(key.second));
        if (++seen[key] > 1) tally.fault(tally.duplicated, name + " twice");
        const auto it = expected.find(key);
        if (it == expected.end()) {
            tally.fault(tally.wrong, name + " does not end in the truth");
            continue;
        }
        const Line& e = it->second;
        const std::array<std::pair<Column, Figure>, 6> common = {{
            {kTimeColumn, {e.duration, e.durationSlack}},
            {kVoltageColumn, {e.voltage, 0}},
            {kCurrentColumn, {e.current, 0}},
            {kClkFigureColumns[0], e.esra},
            {kClkFigureColumns[1], e.charge},
            {kClkFigureColumns[2], e.energy},
        }};
        std::string off;
        for (const auto& [column, figure] : common) {
            const Written w = readWritten(text, column);
            if (!holds(w, figure)) {
                off += " column " + std::to_string(column.pos + 1) + ": " + std::to_string(w.value) +
                       " against " + std::to_string(figure.value);
            }
        }
        if (general) {
            const std::array<std::pair<Column, Figure>, 3> cycleFigures = {{
                {kClkFigureColumns[6], e.ilk}, {kClkFigureColumns[7], e.efq}, {kClkFigureColumns[8], e.efe}}};
            for (const auto& [column, figure] : cycleFigures) {
                const Written w = readWritten(text, column);
                if (!holds(w, figure)) {
                    off += " column " + std::to_string(column.pos + 1) + ": " +
                           std::to_string(w.value) + " against " + std::to_string(figure.value);
                }
            }
        }
        if (!off.empty()) tally.fault(tally.wrong, name + off);
    }
    for (const auto& [key, line] : expected) {
        const bool wanted = saved(key.first) && (key.second == 0 || perStep);
        if (wanted && line.endedAt <= taken && !seen.count(key)) {
            tally.fault(tally.missing, "no line for cycle " + std::to_string(key.first) +
                                           (key.second ? " step " + std::to_string(key.second) : ""));
        }
    }
    return tally;
}

// The whole test: every line there, none twice, every figure right.
inline void expectClkMatchesTruth(const std::filesystem::path& clk,
                                  const std::vector<sim::MeasuredPoint>& truth, int channel,
                                  const CurrentScales& scales, bool perStep) {
    std::vector<sim::MeasuredPoint> mine;
    for (const auto& p : truth) {
        if (p.channel == channel) mine.push_back(p);
    }
    const ClkTally t = compareClkWithTruth(clk, mine, scales, static_cast<long>(mine.size()),
                                           perStep, [](long) { return true; });
    EXPECT_GT(t.lines, 0);
    EXPECT_EQ(t.missing + t.duplicated + t.wrong, 0) << ::testing::PrintToString(t.faults);
}

}  // namespace vez::test
