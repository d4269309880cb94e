#pragma once
// A test recorded by the workstation's own recorder from a made-up cell whose figures are
// known exactly: every cycle discharges it from full to empty at a constant current, rests,
// charges it back and rests. Its open-circuit voltage has one flat stretch, where dQ/dV
// peaks, and its capacity may fade from cycle to cycle.

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "core/station.h"
#include "program/editor.h"
#include "recording/result_files.h"
#include "recording/test_commands.h"

namespace vez::test {

struct SyntheticCell {
    int cycles = 3;
    double capacityAh = 0.05;
    double fadePerCycle = 0;  // part of the capacity lost with each cycle
    double amps = 0.1;
    double ohms = 0.05;  // also the ESR its discharge points carry
    double sampleSeconds = 0.2;
    double noiseVolts = 0;
    int timeFormat = 0;
    // The channels in parallel on the cell: the master's files hold its share of the current
    // and the resistance that share sees.
    int channels = 1;
    // After the cycles, under the next cycle number: a discharge of half the capacity.
    bool finalSteps = false;
};

// The voltage at rest: 3.0 V empty to 4.0 V full, 0.2 V per full charge between 40 and 60 %
// (3.48 V to 3.52 V), 1.2 V per full charge elsewhere.
inline double syntheticOcv(double soc) {
    if (soc < 0.4) return 3.0 + 1.2 * soc;
    if (soc < 0.6) return 3.48 + 0.2 * (soc - 0.4);
    return 3.52 + 1.2 * (soc - 0.6);
}
inline constexpr double kSyntheticFlatFrom = 3.48, kSyntheticFlatTo = 3.52;
// Averaged over the charge, empty to full: 3.24 V over the first 40 %, 3.5 V over the flat
// stretch, 3.76 V over the last 40 %. A full discharge at I gives up its charge at this less
// I R on average, a full charge takes it at this plus I R.
inline constexpr double kSyntheticMeanOcv = 0.4 * 3.24 + 0.2 * 3.5 + 0.4 * 3.76;

struct SyntheticTruth {
    long long points = 0;
    std::vector<double> chargeAh, dischargeAh;  // by cycle - 1
    double finalDischargeAh = 0;
};

inline constexpr std::uint8_t kDischargeMode = 11, kChargeMode = 10, kRestMode = 23, kEndMode = 2;

// Records the test as `dir`/`name`.txt; what the cell really moved.
inline SyntheticTruth recordSyntheticTest(const std::string& dir, const std::string& name,
                                          const SyntheticCell& cell) {
    Station s;
    installRecording(s);
    TestProgram& program = s.programSet.programs[0];
    program.objectName = "cell";
    program.cycleFileOn = true;
    program.timeFormat = cell.timeFormat;
    program.cyclesText = std::to_string(cell.cycles);
    s.requests.cycles[0] = cell.cycles;
    for (int k = 1; k < cell.channels; ++k) {
        s.programSet.programs[static_cast<std::size_t>(k)].master = false;
    }
    // The result file is chosen from the editor, which holds the program shown.
    showProgram(s, 0);
    chooseResultFile(s, dir + "/" + name + ".txt");
    startTest(s, "01.02.2024 10:00:00");

    std::mt19937 random(5);
    std::normal_distribution<double> noise(0.0, cell.noiseVolts > 0 ? cell.noiseVolts : 1.0);
    SyntheticTruth truth;
    int inFrame = 0;
    const auto feed = [&](std::uint32_t cycle, std::uint8_t step, std::uint8_t mode, double time,
                          double volts, double amps, double esr) {
        if (cell.noiseVolts > 0) volts += noise(random);
        s.hooks.processMeasuredPoint(s, MeasuredPoint{0, cycle, step, mode, time, volts,
                                                      amps / cell.channels, esr * cell.channels});
        ++truth.points;
        if (++inFrame == 33) {
            s.hooks.recordFrameDone(s);
            inFrame = 0;
        }
    };
    const auto rest = [&](std::uint32_t cycle, std::uint8_t step, double soc) {
        for (int k = 1; k <= 10; ++k) {
            feed(cycle, step, kRestMode, k * cell.sampleSeconds, syntheticOcv(soc), 0, 0);
        }
    };
    for (int cycle = 1; cycle <= cell.cycles; ++cycle) {
        const auto c = static_cast<std::uint32_t>(cycle);
        const double capacity = cell.capacityAh * std::pow(1 - cell.fadePerCycle, cycle - 1);
        const auto samples =
            static_cast<long>(std::llround(capacity * 3600 / cell.amps / cell.sampleSeconds));
        const double moved = cell.amps * static_cast<double>(samples) * cell.sampleSeconds / 3600;
        for (long k = 1; k <= samples; ++k) {
            const double soc = 1 - static_cast<double>(k) / static_cast<double>(samples);
            feed(c, 3, kDischargeMode, static_cast<double>(k) * cell.sampleSeconds,
                 syntheticOcv(soc) - cell.amps * cell.ohms, -cell.amps, cell.ohms);
        }
        rest(c, 4, 0);
        for (long k = 1; k <= samples; ++k) {
            const double soc = static_cast<double>(k) / static_cast<double>(samples);
            feed(c, 5, kChargeMode, static_cast<double>(k) * cell.sampleSeconds,
                 syntheticOcv(soc) + cell.amps * cell.ohms, cell.amps, 0);
        }
        rest(c, 6, 1);
        truth.dischargeAh.push_back(moved);
        truth.chargeAh.push_back(moved);
    }
    auto endCycle = static_cast<std::uint32_t>(cell.cycles);
    double endSeconds = 11 * cell.sampleSeconds;  // after the last rest's points
    if (cell.finalSteps) {
        endCycle += 1;
        const auto samples = static_cast<long>(
            std::llround(cell.capacityAh / 2 * 3600 / cell.amps / cell.sampleSeconds));
        for (long k = 1; k <= samples; ++k) {
            const double soc = 1 - 0.5 * static_cast<double>(k) / static_cast<double>(samples);
            feed(endCycle, 46, kDischargeMode, static_cast<double>(k) * cell.sampleSeconds,
                 syntheticOcv(soc) - cell.amps * cell.ohms, -cell.amps, cell.ohms);
        }
        truth.finalDischargeAh =
            cell.amps * static_cast<double>(samples) * cell.sampleSeconds / 3600;
        endSeconds = static_cast<double>(samples + 1) * cell.sampleSeconds;
    }
    feed(endCycle, cell.finalSteps ? 46 : 6, kEndMode, endSeconds, syntheticOcv(1), 0, 0);
    s.hooks.recordFrameDone(s);
    closeAllResultFiles(s);
    return truth;
}

}  // namespace vez::test
