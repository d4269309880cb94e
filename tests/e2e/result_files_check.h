#pragma once
// Reads a test's RAW parts back by their fixed columns and holds them against the
// simulator's ground truth.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/station.h"
#include "core/text_file.h"
#include "link/units.h"
#include "recording/raw_columns.h"
#include "recording/save_rule.h"
#include "recording/time_field.h"
#include "sim/channel_engine.h"
#include "sim/units.h"

namespace vez::test {

// Every cycle written to its RAW part with times in seconds: what the checks below read.
inline void saveEveryCycle(TestProgram& p, const std::string& cycles, int dataPeriod) {
    p.cyclesText = cycles;
    p.dataPeriod = dataPeriod;
    p.saveEvery = 0;
    p.saveLog = false;
    p.timeFormat = 0;
}

// A number column as written, with the unit of its last digit: the file's rounding is half
// of that unit.
struct Written {
    double value = -1e9;
    double unit = 1;
};

inline Written readWritten(std::string_view line, Column column) {
    Written w;
    const std::string_view text = columnText(line, column);
    w.value = readNumber(line, column).value_or(-1e9);
    const auto point = text.find('.');
    if (point != std::string_view::npos) {
        w.unit = std::pow(10.0, -static_cast<double>(text.size() - point - 1));
    }
    return w;
}

// A figure as the file wrote it holds `expected` to its last digit.
inline bool writtenAs(const Written& w, double expected) {
    return std::fabs(w.value - expected) <= w.unit * 0.5 + 1e-9 * std::fabs(expected);
}

struct RawPoint {
    long cycle = 0, step = 0;
    std::string mnemonic;
    double time = 0;
    Written voltage, current, esr;
    double charge = 0, energy = 0;
};

// The factor by which the workstation writes each step's current: the ESR duty factor for the
// step types whose current the ESR pulses interrupt (the CC, CP and CR steps and the sweeps).
using CurrentScales = std::array<double, kSteps>;
inline CurrentScales currentScales(const DeviceProgram& steps) {
    CurrentScales scales;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const DeviceStep& s = steps[i];
        const bool interrupted = std::set<int>{1, 2, 4, 5, 6, 10, 11, 12}.count(s.typeCode) > 0;
        scales[i] = interrupted ? esrDutyFactor(s.esrPeriodCode, s.esrDurationCode) : 1.0;
    }
    return scales;
}

// What the analyzer sent for a stored point, as the link decodes it: U, I (A) and ESR in
// the resolution of their codes.
inline double sentVoltage(const sim::MeasuredPoint& t) {
    return voltageFromCounts(sim::voltageCode(t.voltage));
}
inline double sentCurrent(const sim::MeasuredPoint& t) {
    return currentFromRange(sim::currentMantissa(t.current, t.range & 7), t.range);
}
inline double sentEsr(const sim::MeasuredPoint& t) { return resistanceFromWord(sim::esrWord(t.esr)); }

// Every data line of every RAW part "<base>-NNNNNNNN.txt" in `dir`, in cycle order.
inline std::vector<RawPoint> readRawParts(const std::filesystem::path& dir, const std::string& base,
                                          int timeFormat) {
    std::vector<std::string> parts;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(base + "-", 0) == 0 && name.find("-CLK") == std::string::npos) {
            parts.push_back(entry.path().string());
        }
    }
    std::sort(parts.begin(), parts.end());
    std::vector<RawPoint> out;
    for (const std::string& part : parts) {
        const auto lines = readTextFile(part);
        if (!lines) continue;
        for (const std::string& line : *lines) {
            const auto cycle = readInteger(line, kCycleColumn);
            const auto step = readInteger(line, kStepColumn);
            if (line.size() < 62 || isColumnHeader(line) || !cycle || !step) continue;
            RawPoint p;
            p.cycle = *cycle;
            p.step = *step;
            p.mnemonic = std::string(columnText(line, kModeColumn));
            p.time = readTimeField(columnText(line, kTimeColumn), timeFormat);
            p.voltage = readWritten(line, kVoltageColumn);
            p.current = readWritten(line, kCurrentColumn);
            p.esr = readWritten(line, kEsrColumn);
            p.charge = readNumber(line, kChargeColumn).value_or(-1e9);
            p.energy = readNumber(line, kEnergyColumn).value_or(-1e9);
            out.push_back(p);
        }
    }
    return out;
}

// A RAW line holds this stored point: its cycle, step, mode and time, and its voltage, current
// (mA, scaled as the step's) and ESR as sent, each to the last digit written.
inline bool holdsPoint(const RawPoint& r, const sim::MeasuredPoint& t, const CurrentScales& scales) {
    const double seconds = static_cast<double>(t.stepTicks) * kTickSeconds;
    const double scale = scales[std::min<std::size_t>(t.stepIndex, kSteps - 1)];
    return r.cycle == static_cast<long>(t.cycle) &&
           r.step == std::min<long>(t.stepIndex, 98) + 1 && r.mnemonic == modeMnemonic(t.mode) &&
           std::fabs(r.time - seconds) <= 0.002 + seconds * 1e-4 &&
           writtenAs(r.voltage, sentVoltage(t)) &&
           writtenAs(r.current, sentCurrent(t) * 1000 * scale) && writtenAs(r.esr, sentEsr(t));
}

// Every stored point of the channel once, in order, with all its measured values.
inline void expectRawMatchesTruth(const std::vector<RawPoint>& raw,
                                  const std::vector<sim::MeasuredPoint>& truth, int channel,
                                  const CurrentScales& scales) {
    std::vector<sim::MeasuredPoint> mine;
    for (const auto& p : truth) {
        if (p.channel == channel) mine.push_back(p);
    }
    ASSERT_EQ(raw.size(), mine.size());
    for (std::size_t i = 0; i < raw.size(); ++i) {
        ASSERT_TRUE(holdsPoint(raw[i], mine[i], scales))
            << "line " << i << " of cycle " << raw[i].cycle << ": U " << raw[i].voltage.value
            << " I " << raw[i].current.value << " ESR " << raw[i].esr.value << " against U "
            << sentVoltage(mine[i]) << " I " << sentCurrent(mine[i]) * 1000 << " ESR "
            << sentEsr(mine[i]);
    }
}

// The charge and energy of every step that moved charge, as the last RAW line of the
// step shows them, within 0.5 % of the simulator's own integration; at least `atLeast` such.
// How many were compared.
inline int expectStepTotalsMatch(const std::vector<RawPoint>& raw,
                                  const std::vector<sim::StepTotals>& steps, int channel,
                                  int atLeast = 5) {
    std::map<std::pair<long, long>, RawPoint> last;
    for (const RawPoint& r : raw) last[{r.cycle, r.step}] = r;
    int compared = 0;
    for (const sim::StepTotals& s : steps) {
        const double q = s.chargeAh * 1000.0, e = s.energyWh * 1000.0;
        if (s.channel != channel || std::fabs(q) < 1.0) continue;
        const auto it = last.find({static_cast<long>(s.cycle), static_cast<long>(s.stepIndex) + 1});
        EXPECT_NE(it, last.end()) << "cycle " << s.cycle << " step " << s.stepIndex + 1;
        if (it == last.end()) continue;
        EXPECT_NEAR(it->second.charge, q, std::fabs(q) * 0.005)
            << "charge of cycle " << s.cycle << " step " << s.stepIndex + 1;
        EXPECT_NEAR(it->second.energy, e, std::fabs(e) * 0.005)
            << "energy of cycle " << s.cycle << " step " << s.stepIndex + 1;
        ++compared;
    }
    EXPECT_GE(compared, atLeast);
    return compared;
}

}  // namespace vez::test
