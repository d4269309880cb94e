#pragma once
// Reads a test's RAW parts back by their fixed columns and holds them against the
// simulator's ground truth.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/station.h"
#include "core/text_file.h"
#include "link/units.h"
#include "recording/raw_columns.h"
#include "recording/time_field.h"
#include "sim/channel_engine.h"

namespace vez::test {

// Every cycle written to its RAW part with times in seconds: what the checks below read.
inline void saveEveryCycle(TestProgram& p, const std::string& cycles, int dataPeriod) {
    p.cyclesText = cycles;
    p.dataPeriod = dataPeriod;
    p.saveEvery = 0;
    p.saveLog = false;
    p.timeFormat = 0;
}

struct RawPoint {
    long cycle = 0, step = 0;
    std::string mnemonic;
    double time = 0, voltage = 0, charge = 0, energy = 0;
};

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
            p.voltage = readNumber(line, kVoltageColumn).value_or(-1e9);
            p.charge = readNumber(line, kChargeColumn).value_or(-1e9);
            p.energy = readNumber(line, kEnergyColumn).value_or(-1e9);
            out.push_back(p);
        }
    }
    return out;
}

// A RAW line holds this stored point: its cycle, step, mode, time and voltage.
inline bool holdsPoint(const RawPoint& r, const sim::MeasuredPoint& t) {
    const double seconds = static_cast<double>(t.stepTicks) * kTickSeconds;
    return r.cycle == static_cast<long>(t.cycle) &&
           r.step == std::min<long>(t.stepIndex, 98) + 1 && r.mnemonic == modeMnemonic(t.mode) &&
           std::fabs(r.time - seconds) <= 0.002 + seconds * 1e-4 &&
           std::fabs(r.voltage - t.voltage) <= 2e-4;
}

// Every stored point of the channel once, in order, with its time and voltage.
inline void expectRawMatchesTruth(const std::vector<RawPoint>& raw,
                                  const std::vector<sim::MeasuredPoint>& truth, int channel) {
    std::vector<sim::MeasuredPoint> mine;
    for (const auto& p : truth) {
        if (p.channel == channel) mine.push_back(p);
    }
    ASSERT_EQ(raw.size(), mine.size());
    for (std::size_t i = 0; i < raw.size(); ++i) {
        ASSERT_TRUE(holdsPoint(raw[i], mine[i])) << "line " << i << " of cycle " << raw[i].cycle;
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
