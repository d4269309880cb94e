#pragma once
// A Li-ion test recorded from the simulator in simulated time: the Li-ion example with a
// few cycles, one-minute rests and a point every 0.2 s, on a 0.5 Ah cell whose voltage is
// ten times noisier than the default, what the simulator itself moved in every cycle and
// the dQ/dV of its own points in every constant-current step.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "analysis/differential.h"
#include "operator_run.h"
#include "program/prg_file.h"
#include "sim/cell.h"

namespace vez::test {

struct CycleTruth {
    double chargeAh = 0, dischargeAh = 0, chargeWh = 0, dischargeWh = 0;
};

struct SimTest {
    sim::CellParameters cell;
    std::map<long long, CycleTruth> cycles;
    long long points = 0;
    std::map<std::pair<long long, int>, analysis::Curve> dqdv;  // by cycle and RAW step number
};

// The charge of every interval between the points of each CC step, by the trapezoid, binned
// by voltage as the analysis bins it; a step's first point brings the charge since the
// step's start.
inline std::map<std::pair<long long, int>, analysis::Curve> truthDqDv(
    const std::vector<sim::MeasuredPoint>& points) {
    std::map<std::pair<long long, int>, std::unique_ptr<analysis::IncrementalCapacity>> bins;
    const sim::MeasuredPoint* previous = nullptr;
    for (const sim::MeasuredPoint& p : points) {
        if (p.mode != sim::runningMode(sim::StepType::ChargeCc) &&
            p.mode != sim::runningMode(sim::StepType::DischargeCc)) {
            previous = nullptr;
            continue;
        }
        auto& ic = bins[{p.cycle, p.stepIndex + 1}];
        if (!ic) ic = std::make_unique<analysis::IncrementalCapacity>(analysis::kDefaultBinVolts);
        const bool first = !previous || previous->stepIndex != p.stepIndex;
        const double from = first ? 0 : static_cast<double>(previous->stepTicks) * sim::kTickSeconds;
        const double amps = first ? p.current : (p.current + previous->current) / 2;
        const double hours = (static_cast<double>(p.stepTicks) * sim::kTickSeconds - from) / 3600;
        ic->add(first ? std::nullopt : std::optional<double>(previous->voltage), p.voltage,
                amps * hours);
        previous = &p;
    }
    std::map<std::pair<long long, int>, analysis::Curve> curves;
    for (const auto& [key, ic] : bins) curves[key] = ic->curve();
    return curves;
}

inline sim::CellParameters noisyLiIonCell() {
    sim::CellParameters cell = sim::defaultCell(sim::Chemistry::LiIon);
    cell.capacityAh = 0.5;    // 2C at the example's 1 A: a cycle in 1.2 simulated hours
    cell.noiseVolts = 0.002;  // ten times the default
    return cell;
}

// Records `path` (NAME.txt); a fatal failure when the test does not run to its end.
inline void recordLiIonTest(const std::string& path, int cycles, SimTest& out) {
    constexpr int kDataPeriod02s = 2;  // "0.2с"
    out.cell = noisyLiIonCell();
    auto config = simConfig("127.0.0.2");
    config.speed = 2000;
    SimBench bench(config, out.cell);
    Station& s = bench.station;
    installRecording(s);
    ASSERT_TRUE(loadProgramInto(s, 0, examplePath("li-ion-cc-cv-cycle.prg")));
    TestProgram& p = s.programSet.programs[0];
    saveEveryCycle(p, std::to_string(cycles), kDataPeriod02s);
    for (ProgramStep& step : p.steps) {
        if (step.value1Text == "30" && step.value2Text.empty()) step.value1Text = "1";
    }
    ASSERT_NO_FATAL_FAILURE(startTestInto(bench, 0, path));
    ASSERT_NO_FATAL_FAILURE(finishTest(bench, 0));
    for (const sim::StepTotals& t : bench.truth.steps) {
        CycleTruth& c = out.cycles[t.cycle];
        (t.chargeAh > 0 ? c.chargeAh : c.dischargeAh) += std::fabs(t.chargeAh);
        (t.energyWh > 0 ? c.chargeWh : c.dischargeWh) += std::fabs(t.energyWh);
    }
    out.points = static_cast<long long>(bench.truth.points.size());
    out.dqdv = truthDqDv(bench.truth.points);
}

}  // namespace vez::test
