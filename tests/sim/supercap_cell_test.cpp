// The supercapacitor: a leakage current that decays over hours after a charge, as the
// example's CLK Ilk shows it from cycle to cycle, the self-discharge of charge creeping into
// the pores and through the separator, and its ESR.

#include <gtest/gtest.h>

#include <map>

#include "engine_run.h"
#include "example_program.h"
#include "hand_cycler.h"

namespace vez::sim {
namespace {

constexpr double kRated = 2.7;

// Charged at 1 A from empty and held at 2.7 V: the current the supply gives falls from
// milliamperes to the leak through the separator, a few tens of microamperes, over hours.
TEST(SupercapCell, LeakageCurrentDecaysOverHoursAtConstantVoltage) {
    struct Mark {
        double seconds, fromMilliamps, toMilliamps;
    };
    constexpr Mark kMarks[] = {{60, 5, 50},          {600, 0.2, 3},        {3600, 0.05, 0.5},
                               {10 * 3600, 0.01, 0.1}, {72 * 3600, 0.01, 0.04}};
    CellParameters p = defaultCell(Chemistry::Supercap);
    p.initialSoc = 0;
    Cell cell(p, 1);
    test::HandCycler(cell, 0.01).charge(1.0, kRated, 1.0);
    double held = 0, previous = 1e9;
    for (const Mark& m : kMarks) {
        SCOPED_TRACE(m.seconds);
        double amps = 0;
        for (; held < m.seconds; held += 1) {
            amps = cell.currentForVoltage(kRated);
            cell.flow(amps, 1);
        }
        EXPECT_GE(amps * 1000, m.fromMilliamps);
        EXPECT_LE(amps * 1000, m.toMilliamps);
        EXPECT_LT(amps, previous);
        previous = amps;
    }
}

// The example cycles the capacitor every three minutes. The CLK file's Ilk, the net charge
// of a cycle over its time, is what the pores still soak up plus the leak: it falls within
// the first half hour, then over hours towards the leak alone, tens of microamperes at the
// cycle's mean voltage. Averaged over ten cycles, since where a step's end falls between two
// samples moves a single cycle's figure.
TEST(SupercapCell, TheExamplesIlkFallsOverHours) {
    const DeviceProgram program = vez::test::exampleProgram("supercap-esr-cycle.prg", 120);
    const test::Recording r = test::runEngine(program, defaultCell(Chemistry::Supercap), 1);
    ASSERT_EQ(r.points.back().mode, kModeFinished);
    std::map<std::uint32_t, std::pair<double, double>> cycles;  // Ah, s
    for (const StepTotals& s : r.steps) {
        cycles[s.cycle].first += s.chargeAh;
        cycles[s.cycle].second += s.seconds;
    }
    const auto ilkMilliamps = [&](std::uint32_t from, std::uint32_t to) {
        double ah = 0, seconds = 0;
        for (std::uint32_t c = from; c <= to; ++c) {
            ah += cycles.at(c).first;
            seconds += cycles.at(c).second;
        }
        return ah * 3.6e6 / seconds;
    };
    const double first = ilkMilliamps(2, 2), halfHour = ilkMilliamps(11, 20),
                 threeHours = ilkMilliamps(51, 60), sixHours = ilkMilliamps(111, 120);
    EXPECT_GT(first, 0.1);
    EXPECT_GT(first, 5 * halfHour);
    EXPECT_GT(halfHour, 1.15 * threeHours);
    EXPECT_GT(threeHours, 1.1 * sixHours);
    EXPECT_GE(sixHours, 0.005);
    EXPECT_LE(sixHours, 0.03);
}

// Open after a charge the voltage sags: quickly after a fast charge, as the charge creeps
// into the pores; slowly after a day at 2.7 V, through the leak alone.
TEST(SupercapCell, SelfDischargeAtRest) {
    struct Case {
        const char* after;
        double holdSeconds, restSeconds;
        double fromPercent, toPercent;  // of the voltage lost
    };
    for (const Case c : {Case{"a fast charge", 0, 3600, 3, 15},
                         Case{"a day at 2.7 V", 86400, 3 * 86400, 5, 25}}) {
        SCOPED_TRACE(c.after);
        CellParameters p = defaultCell(Chemistry::Supercap);
        p.initialSoc = 0;
        Cell cell(p, 1);
        test::HandCycler cycler(cell, 0.01);
        cycler.charge(1.0, kRated, 1.0);
        for (double t = 0; t < c.holdSeconds; t += 1) cell.flow(cell.currentForVoltage(kRated), 1);
        const double before = cell.voltage(0);
        cycler.rest(c.restSeconds);
        const double lost = (1 - cell.voltage(0) / before) * 100;
        EXPECT_GE(lost, c.fromPercent);
        EXPECT_LE(lost, c.toPercent);
    }
}

// The ESR a short interruption shows is the series resistance, within the cells' spread; a
// discharge of tens of seconds sees the nominal capacitance.
TEST(SupercapCell, EsrAndCapacitanceAreTheDataSheets) {
    CellParameters p = defaultCell(Chemistry::Supercap);
    EXPECT_NEAR(Cell(p, 1).pulseResistance(0.01), 0.05, 0.05 * 0.15);
    p.initialSoc = 1;
    Cell cell(p, 1);
    test::HandCycler cycler(cell, 0.01);
    const double from = cell.voltage(-1), seconds = cycler.discharge(1.0, 1.35) * 3600;
    EXPECT_NEAR(seconds / (from - 1.35), 10, 10 * 0.08);
}

}  // namespace
}  // namespace vez::sim
