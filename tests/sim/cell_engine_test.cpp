/*
 * Runs short device programs against a simulated cell and checks the points and step totals they
 * leave behind. Each test fills program slots through step() and oneStep(), hands the program to
 * run(), and reads the returned Recording: points hold the course of voltage, current and mode,
 * while steps hold the charge and time of each step. The last point reports why the program ended,
 * so checks on a step's own end look one point earlier. Charging currents are positive and
 * discharging ones negative throughout.
 */
#include "sim/cell_engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine_run.h"
#include "sim/wire.h"

namespace vez::sim {
namespace {

using test::Recording;
using test::seconds;

// Takes the duration in seconds and stores it in ticks. End conditions stay unset, so a test that
// wants one adds it afterwards.
ProgramStep step(StepType type, double level, double level2, double duration) {
    ProgramStep s;
    s.type = type;
    s.level = level;
    s.level2 = level2;
    s.durationTicks = seconds(duration);
    return s;
}

// Runs one body step (or the given program) to its end, at most `limit` seconds.
Recording run(DeviceProgram program, CellParameters cell = {}, int group = 1,
              double limit = 86400) {
    // A program left with no cycle count would otherwise ask for zero cycles of the body, so it
    // gets one. The fixed seed 7 keeps runs comparable with each other.
    if (program.cycles == 0) program.cycles = 1;
    return test::runEngine(program, cell, 7, group, limit);
}

// Slot 3 belongs to the repeated body; slot 0 runs before the cycles and slot 45 after them, as
// the test of a day of cycles shows.
DeviceProgram oneStep(const ProgramStep& s, std::uint8_t dataPeriod = 4) {
    DeviceProgram p;
    p.dataPeriodCode = dataPeriod;
    p.steps[3] = s;
    return p;
}

// The final point carries the finishing mode, so the step's own last point is the second from the
// end. The recording must hold at least two points, or the index wraps around.
const MeasuredPoint& lastOfStep(const Recording& r) { return r.points[r.points.size() - 2]; }

TEST(CellEngine, ChargeCcRaisesTheVoltageAndEndsOnItsEndVoltage) {
    ProgramStep cc = step(StepType::ChargeCc, 2.0, 0, 36000);
    cc.endVoltage = 4.0;
    const Recording r = run(oneStep(cc));
    ASSERT_GE(r.points.size(), 3u);
    EXPECT_LT(r.points.front().voltage, 3.9);
    EXPECT_GE(lastOfStep(r).voltage, 4.0);
    EXPECT_LT(lastOfStep(r).stepTicks, seconds(36000));
    EXPECT_EQ(r.points.back().mode, kModeFinished);
    EXPECT_EQ(r.points.front().mode, runningMode(StepType::ChargeCc));
    EXPECT_NEAR(r.points.front().current, 2.0, 1e-9);
}

TEST(CellEngine, ChargeCcWithoutEndVoltageEndsOnItsDuration) {
    const Recording r = run(oneStep(step(StepType::ChargeCc, 0.5, 0, 60)));
    // The expected time is rounded up to an even number of ticks: a duration of 9155 ticks is
    // expected to end at 9156.
    EXPECT_EQ(lastOfStep(r).stepTicks, seconds(60) + seconds(60) % 2);
    ASSERT_EQ(r.steps.size(), 1u);
    // 0.5 A for 60 s is 0.00833 Ah, so the tolerance is a little over one per cent.
    EXPECT_NEAR(r.steps[0].chargeAh, 0.5 * 60 / 3600, 1e-4);
}

// Starting at 0.8 of full charge leaves room for the current to fall while the voltage is held.
// Only the end current is set, so reaching the 36000 s duration with more than 0.1 A still flowing
// fails the test.
TEST(CellEngine, TopUpCvTapersTheCurrentToItsEndCurrent) {
    ProgramStep cv = step(StepType::TopUpCv, 4.1, 0, 36000);
    cv.endCurrent = 0.1;
    CellParameters cell;
    cell.initialSoc = 0.8;
    const Recording r = run(oneStep(cv), cell);
    ASSERT_GE(r.points.size(), 10u);
    EXPECT_GT(r.points[1].current, r.points[r.points.size() / 2].current);
    EXPECT_LE(lastOfStep(r).current, 0.1);
    EXPECT_NEAR(lastOfStep(r).voltage, 4.1, 0.002);
}

TEST(CellEngine, MinusDuEndsANiMHChargeAfterThePeak) {
    ProgramStep cc = step(StepType::ChargeCc, 1.0, 0, 36000);
    cc.minusDu = true;
    DeviceProgram p = oneStep(cc);
    p.voltageStep = 0.005;
    CellParameters cell = defaultCell(Chemistry::NiMH);
    cell.initialSoc = 0.9;
    const Recording r = run(p, cell);
    double peak = 0;
    for (const auto& pt : r.points) peak = std::max(peak, pt.voltage);
    EXPECT_GT(peak, 1.40);
    // The step has to end at least 5 mV below the peak. The extra 1 mV is slack, because the peak
    // is taken from recorded points.
    EXPECT_LE(lastOfStep(r).voltage, peak - 0.005 + 0.001);
    // From 0.9 of full, a 2.0 Ah cell lacks 0.2 Ah; more than that must have gone in before the
    // voltage dropped.
    EXPECT_GT(r.steps[0].chargeAh, 0.1 * 2.0);  // it went on past full
}

TEST(CellEngine, DischargeCrFollowsUOverR) {
    ProgramStep cr = step(StepType::DischargeCr, 4.0, 0, 600);
    cr.endVoltage = 3.0;
    const Recording r = run(oneStep(cr));
    // Leaves out the final point, which belongs to the finish and not to the discharge. At 3.6 V,
    // for example, 4 ohms give -0.9 A.
    for (std::size_t i = 0; i + 1 < r.points.size(); ++i) {
        EXPECT_NEAR(r.points[i].current, -r.points[i].voltage / 4.0, 0.002) << i;
    }
}

TEST(CellEngine, RestRelaxesTheVoltageAfterADischarge) {
    DeviceProgram p = oneStep(step(StepType::DischargeCc, -2.0, 0, 120));
    p.steps[4] = step(StepType::Rest, 0, 0, 300);
    const Recording r = run(p);
    std::vector<double> rest;
    for (const auto& pt : r.points) {
        // The finishing point can carry the index of the last step, so it is excluded by its mode.
        if (pt.stepIndex == 4 && pt.mode != kModeFinished) rest.push_back(pt.voltage);
    }
    ASSERT_GE(rest.size(), 100u);
    EXPECT_GT(rest.back() - rest.front(), 0.02);
    // Points 5 and 50 show that the recovery goes on gradually and is not just the jump when the
    // current stops.
    EXPECT_GT(rest[50], rest[5]);
}

TEST(CellEngine, SweepsMoveLinearlyAtTheirRate) {
    const Recording r = run(oneStep(step(StepType::SweepI, 0.1, 1.1, 100)));
    for (const auto& pt : r.points) {
        if (pt.mode == kModeFinished) continue;
        // Halfway, at 50 s, this gives 0.1 + 0.5 = 0.6 A. The cap at 1.0 covers a last point taken
        // slightly after 100 s.
        const double expected = 0.1 + 1.0 * std::min(1.0, pt.stepTicks * kTickSeconds / 100);
        EXPECT_NEAR(pt.current, expected, 2e-3) << pt.stepTicks;
    }
    EXPECT_EQ(r.points.front().mode, runningMode(StepType::SweepI));
}

TEST(CellEngine, PulsesAlternateBetweenTheirTwoLevels) {
    ProgramStep pulse = step(StepType::PulseI, 1.0, -0.5, 1);
    pulse.duration2Ticks = seconds(1);
    pulse.totalTicks = seconds(10);
    pulse.range2 = 1;
    const Recording r = run(oneStep(pulse, 1));  // a point every 0.1 s
    int first = 0, second = 0;
    for (const auto& pt : r.points) {
        if (pt.current > 0.99) {
            ++first;
            EXPECT_EQ(pt.mode, runningMode(StepType::PulseI));
        } else if (pt.current < -0.49) {
            ++second;
            EXPECT_EQ(pt.mode, runningMode(StepType::PulseI, true));
        }
    }
    // Ten seconds hold five pulses of one second at each level, and ten points a second make 50
    // points per level. The margin of 3 allows for points that fall on the edges.
    EXPECT_NEAR(first, 50, 3);
    EXPECT_NEAR(second, 50, 3);
}

TEST(CellEngine, AParallelGroupOfTwoSplitsTheCurrent) {
    const DeviceProgram p = oneStep(step(StepType::ChargeCc, 1.0, 0, 3600));
    // Both runs charge for the same hour, but the cell gets 1 A in the first and 2 A in the
    // second.
    const Recording alone = run(p);
    const Recording pair = run(p, {}, 2);
    EXPECT_NEAR(pair.points[1].current, 1.0, 1e-9);  // each channel carries its share
    // ...while the cell takes both shares: it climbs faster.
    EXPECT_GT(lastOfStep(pair).voltage, lastOfStep(alone).voltage + 0.05);
}

// The workstation takes a master's points as its own channel's: its share of the current, and
// the resistance that share sees, the group's voltage jump over it. The master reported the
// cell's resistance over N, so that its ESR column agreed with neither the jumps of its own
// file nor the cell.
TEST(CellEngine, ParallelGroupGivesTheMastersShareOfTheResistance) {
    ProgramStep dcc = step(StepType::DischargeCc, -0.5, 0, 30);
    dcc.esrPeriodCode = 1;    // every second
    dcc.esrDurationCode = 8;  // 0.22 s
    // Points without a resistance measurement carry zero, so the first positive value is the first
    // one measured; 0.0 means there was none.
    const auto firstEsr = [](const Recording& r) {
        for (const MeasuredPoint& p : r.points) {
            if (p.esr > 0) return p.esr;
        }
        return 0.0;
    };
    const double alone = firstEsr(run(oneStep(dcc, 0)));
    // Without this check, a run that measured nothing would make the comparisons below 0 against
    // 0, and they would pass.
    ASSERT_GT(alone, 0);
    for (const int group : {2, 8}) {
        EXPECT_NEAR(firstEsr(run(oneStep(dcc, 0), {}, group)), alone * group, alone * group * 0.02)
            << group;
    }
}

TEST(CellEngine, LimitsStopTheTestInTheirLimitMode) {
    struct Case {
        double amps;
        std::uint8_t mode;
    };
    for (const Case c : {Case{2.0, kModeLimitUMax}, Case{-2.0, kModeLimitUMin}}) {
        // No end voltage is set, so the program's own limits of 3.6 and 3.9 V are what must stop
        // the step, each with its own mode.
        ProgramStep cc =
            step(c.amps > 0 ? StepType::ChargeCc : StepType::DischargeCc, c.amps, 0, 36000);
        DeviceProgram p = oneStep(cc);
        p.voltageMin = 3.6;
        p.voltageMax = 3.9;
        const Recording r = run(p);
        EXPECT_EQ(r.points.back().mode, c.mode);
    }
    DeviceProgram p = oneStep(step(StepType::ChargeCc, 2.0, 0, 60));
    // The step asks for 2.0 A, above this limit, so it is the demanded current and not the voltage
    // that stops the test.
    p.chargeCurrentMax = 1.5;
    EXPECT_EQ(run(p).points.back().mode, kModeLimitChargeCurrent);
}

TEST(CellEngine, ADayOfCyclesDeliversTheModelsCapacityEachCycle) {
    DeviceProgram p;
    p.cycles = 4;
    p.dataPeriodCode = 7;  // 10 s
    p.steps[0] = step(StepType::Rest, 0, 0, 600);
    ProgramStep charge = step(StepType::ChargeCc, 1.0, 0, 36000);
    charge.endVoltage = 4.18;
    ProgramStep topUp = step(StepType::TopUpCv, 4.18, 0, 36000);
    topUp.endCurrent = 0.02;
    ProgramStep discharge = step(StepType::DischargeCc, -1.0, 0, 36000);
    discharge.endVoltage = 3.0;
    p.steps[3] = charge;
    p.steps[4] = topUp;
    p.steps[5] = step(StepType::Rest, 0, 0, 600);
    p.steps[6] = discharge;
    p.steps[45] = step(StepType::Rest, 0, 0, 600);
    const CellParameters cell;
    const Recording r = run(p, cell, 1, 3 * 86400);

    ASSERT_EQ(r.points.back().mode, kModeFinished);
    EXPECT_EQ(r.points.back().cycle, 5u) << "the final steps run under the cycle count + 1";
    EXPECT_EQ(r.points.back().stepIndex, 45);
    EXPECT_EQ(r.points.front().cycle, 0u);
    double total = 0;
    for (const auto& s : r.steps) total += s.seconds;
    EXPECT_GT(total, 86400 * 0.6);
    // Cycle 1 is left out because it charges from the cell's initial state, not from the end of a
    // discharge to 3.0 V.
    for (std::uint32_t cycle = 2; cycle <= 4; ++cycle) {
        double in = 0, out = 0;
        for (const auto& s : r.steps) {
            // Charge is signed, so the sign picks the sum it joins; out ends up negative and is
            // negated in the checks. Rests without charge add nothing.
            if (s.cycle != cycle) continue;
            (s.chargeAh > 0 ? in : out) += s.chargeAh;
        }
        // From full down to 3.0 V at 0.4C: all but what the polarization holds back at the end.
        EXPECT_NEAR(-out, cell.capacityAh * 0.92, cell.capacityAh * 0.04) << cycle;
        EXPECT_NEAR(in, -out, 0.05) << cycle;
    }
}

}  // namespace
}  // namespace vez::sim
