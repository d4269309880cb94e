// The Li-ion cell as a battery engineer meets it: the rests of the example program relax
// as an 18650's do, capacity falls with the rate, resistance rises towards empty, and the
// dQ/dV curve shows the graphite staging plateaus where they belong, moving and shrinking
// as the cell ages.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "analysis/differential.h"
#include "engine_run.h"
#include "example_program.h"
#include "hand_cycler.h"

namespace vez::sim {
namespace {

using test::HandCycler;

// The rests of examples/li-ion-cc-cv-cycle.prg (1 A, 30 minutes) on the default 18650: after
// the CC-CV charge to 4.2 V the voltage sags by tens of millivolts; after the 1 A discharge to
// 3.0 V it recovers by a few hundred. From the rest's first point to its last.
TEST(LiIonCell, TheExamplesRestsRelaxAsAnEighteenSixtyFivesDo) {
    struct Rest {
        const char* after;
        std::uint32_t cycle;
        std::uint8_t step;
        double fromMillivolts, toMillivolts;
    };
    constexpr Rest kRests[] = {{"the first CC-CV charge", 0, 2, -60, -10},
                               {"the 1 A discharge to 3.0 V", 1, 4, 150, 400},
                               {"the CC-CV charge", 1, 7, -60, -10}};
    const DeviceProgram program = vez::test::exampleProgram("li-ion-cc-cv-cycle.prg", 1);
    for (std::uint32_t seed : {1u, 2u, 3u}) {
        const test::Recording r = test::runEngine(program, defaultCell(Chemistry::LiIon), seed);
        ASSERT_EQ(r.points.back().mode, kModeFinished);
        for (const Rest& rest : kRests) {
            SCOPED_TRACE(std::string("after ") + rest.after + ", seed " + std::to_string(seed));
            const auto points = r.step(rest.cycle, rest.step);
            ASSERT_GE(points.size(), 1000u);
            const double change = (points.back().voltage - points.front().voltage) * 1000;
            EXPECT_GE(change, rest.fromMillivolts);
            EXPECT_LE(change, rest.toMillivolts);
        }
    }
}

// From full, a discharge to 3.0 V gives less the faster it goes: 2C about a tenth less than
// 0.2C.
TEST(LiIonCell, CapacityFallsAsTheRateRises) {
    const CellParameters p = defaultCell(Chemistry::LiIon);
    double previous = 1e9, slowest = 0;
    for (double rate : {0.2, 0.5, 1.0, 2.0}) {
        SCOPED_TRACE(rate);
        Cell cell(p, 1);
        HandCycler cycler(cell);
        cycler.charge(p.capacityAh / 2, 4.2, p.capacityAh / 20);
        cycler.rest(3600);
        const double out = cycler.discharge(rate * p.capacityAh, 3.0);
        EXPECT_LT(out, previous);
        previous = out;
        if (slowest == 0) slowest = out;
        if (rate == 2.0) {
            EXPECT_GT(out / slowest, 0.85);
            EXPECT_LT(out / slowest, 0.97);
        }
    }
}

// R0 as the table gives it at half charge, within the cells' spread; a ten-second pulse meets
// more resistance towards empty, in both directions, and towards full.
TEST(LiIonCell, ResistanceDependsOnTheStateOfCharge) {
    const CellParameters p = defaultCell(Chemistry::LiIon);
    const auto pulseOhms = [&](double soc, double amps) {
        CellParameters at = p;
        at.initialSoc = soc;
        Cell cell(at, 1);
        cell.flow(amps, 0.01);  // the direction the pulse goes
        return cell.pulseResistance(10);
    };
    CellParameters half = p;
    half.initialSoc = 0.5;
    EXPECT_NEAR(Cell(half, 1).pulseResistance(0.001), p.seriesOhms, p.seriesOhms * 0.12);
    for (double amps : {-1.0, 1.0}) {
        SCOPED_TRACE(amps);
        EXPECT_GT(pulseOhms(0.05, amps), 1.3 * pulseOhms(0.5, amps));
        EXPECT_LE(pulseOhms(0.05, amps), 4 * pulseOhms(0.5, amps));
        EXPECT_GT(pulseOhms(0.98, amps), pulseOhms(0.5, amps));
    }
}

// A dQ/dV curve of each direction, as the analysis charts compute it, through a C/10 cycle
// that begins after a full charge and a rest.
struct DqDv {
    analysis::Curve charge, discharge;
};

DqDv slowCycle(Cell& cell, double capacityAh) {
    HandCycler cycler(cell, 2);
    analysis::IncrementalCapacity charge(analysis::kDefaultBinVolts);
    analysis::IncrementalCapacity discharge(analysis::kDefaultBinVolts);
    const auto into = [](analysis::IncrementalCapacity& ic) {
        return [&ic, previous = std::optional<double>()](double volts, double ah) mutable {
            ic.add(previous, volts, ah);
            previous = volts;
        };
    };
    const double amps = capacityAh / 10;
    cycler.discharge(amps, 3.0, into(discharge));
    cycler.rest(3600);
    cycler.charge(amps, 4.2, amps / 5, into(charge));
    cycler.rest(3600);
    return {charge.curve(), discharge.curve()};
}

// The highest bin between `from` and `to` volts: its voltage and its Ah/V.
std::pair<double, double> peak(const analysis::Curve& c, double from, double to) {
    std::pair<double, double> best{0, 0};
    for (std::size_t k = 0; k < c.x.size(); ++k) {
        if (c.x[k] >= from && c.x[k] <= to && c.y[k] > best.second) best = {c.x[k], c.y[k]};
    }
    return best;
}

// The local maxima of a curve above `volts`.
std::vector<double> localMaxima(const analysis::Curve& c, double volts) {
    std::vector<double> at;
    for (std::size_t k = 1; k + 1 < c.x.size(); ++k) {
        if (c.x[k] > volts && c.y[k] > c.y[k - 1] && c.y[k] >= c.y[k + 1]) at.push_back(c.x[k]);
    }
    return at;
}

// The staging plateaus of graphite (about 210, 120 and 85 mV against lithium) seen through the
// cathode give the slow charge's dQ/dV its three peaks; cycle after cycle a new cell puts them
// in the same bins with the same heights.
TEST(LiIonCell, DqDvPeaksSitOnTheGraphiteStagingPlateausCycleAfterCycle) {
    const CellParameters p = defaultCell(Chemistry::LiIon);
    Cell cell(p, 1);
    HandCycler(cell).charge(p.capacityAh / 2, 4.2, p.capacityAh / 20);
    slowCycle(cell, p.capacityAh);  // the same history before every cycle compared
    const DqDv first = slowCycle(cell, p.capacityAh);
    const std::vector<double> plateaus = localMaxima(first.charge, 3.4);
    ASSERT_EQ(plateaus.size(), 3u);
    const double expected[] = {3.56, 3.71, 3.96};
    for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR(plateaus[k], expected[k], 0.03) << k;
    for (int cycle = 0; cycle < 2; ++cycle) {
        SCOPED_TRACE(cycle);
        const DqDv next = slowCycle(cell, p.capacityAh);
        for (auto [was, is] : {std::pair{&first.charge, &next.charge},
                               std::pair{&first.discharge, &next.discharge}}) {
            const auto [volts, height] = peak(*was, 3.6, 3.9);
            const auto [nowVolts, nowHeight] = peak(*is, 3.6, 3.9);
            EXPECT_NEAR(nowVolts, volts, analysis::kDefaultBinVolts / 2);
            EXPECT_NEAR(nowHeight, height, height * 0.03);
        }
    }
}

// Lost lithium slides the electrodes against each other and lost graphite shortens its
// plateaus: the main peak of either direction moves up by tens of millivolts and shrinks.
TEST(LiIonCell, DqDvPeaksMoveAndShrinkAsTheCellAges) {
    const auto mainPeaks = [](double agedCycles) {
        CellParameters p = defaultCell(Chemistry::LiIon);
        p.agedCycles = agedCycles;
        Cell cell(p, 1);
        HandCycler(cell).charge(p.capacityAh / 2, 4.2, p.capacityAh / 20);
        slowCycle(cell, p.capacityAh);
        const DqDv d = slowCycle(cell, p.capacityAh);
        return std::pair{peak(d.charge, 3.65, 3.9), peak(d.discharge, 3.6, 3.9)};
    };
    const auto fresh = mainPeaks(0);
    const auto aged = mainPeaks(400);
    for (auto [was, is] : {std::pair{fresh.first, aged.first}, std::pair{fresh.second, aged.second}}) {
        EXPECT_GE(is.first - was.first, 0.02);
        EXPECT_LE(is.first - was.first, 0.08);
        EXPECT_LT(is.second, was.second * 0.85);
    }
}

}  // namespace
}  // namespace vez::sim
