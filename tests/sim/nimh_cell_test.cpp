// The NiMH cell: the voltage peak and -dU at the end of a fast charge, which a slow one does
// not show, and the self-discharge that makes a charged NiMH cell lose a fifth a month.

#include <gtest/gtest.h>

#include <algorithm>

#include "engine_run.h"
#include "hand_cycler.h"

namespace vez::sim {
namespace {

// The charge of examples/nimh-minus-du-charge.prg, ended by -dU of 5 mV, at `rate` C from
// empty, for at most `hours`.
test::Recording chargeWithMinusDu(double rate, double hours) {
    const CellParameters cell = defaultCell(Chemistry::NiMH);
    ProgramStep charge;
    charge.type = StepType::ChargeCc;
    charge.level = rate * cell.capacityAh;
    charge.minusDu = true;
    charge.durationTicks = test::seconds(hours * 3600);
    DeviceProgram program;
    program.cycles = 1;
    program.dataPeriodCode = 6;  // 5 s
    program.voltageStep = 0.005;
    program.steps[3] = charge;
    CellParameters empty = cell;
    empty.initialSoc = 0;
    return test::runEngine(program, empty, 1);
}

// At 1C the voltage peaks as the cell fills and falls by the detector's 5 mV once the oxygen
// it makes warms it: the charge ends there, with about a tenth more put in than the cell
// holds. At 0.1C the cell sheds the heat as it comes: sixteen hours bring no fall at all.
TEST(NiMHCell, MinusDuEndsAFastChargeAndNeverASlowOne) {
    struct Case {
        double rate, hours;
        bool detected;
    };
    for (const Case c : {Case{1.0, 1.5, true}, Case{0.1, 16, false}}) {
        SCOPED_TRACE(c.rate);
        const test::Recording r = chargeWithMinusDu(c.rate, c.hours);
        ASSERT_EQ(r.steps.size(), 1u);
        const double capacity = defaultCell(Chemistry::NiMH).capacityAh;
        const auto points = r.step(1, 3);
        double peak = 0, fall = 0;
        for (const MeasuredPoint& p : points) {
            peak = std::max(peak, p.voltage);
            fall = std::max(fall, peak - p.voltage);
        }
        EXPECT_GT(peak, 1.38);
        EXPECT_LE(peak, 1.55);  // an AA NiMH cell at 1C peaks near 1.5 V, never far above
        if (c.detected) {
            EXPECT_LT(r.steps[0].seconds, c.hours * 3600 - 60);
            EXPECT_GE(r.steps[0].chargeAh / capacity, 1.02);
            EXPECT_LE(r.steps[0].chargeAh / capacity, 1.25);
        } else {
            EXPECT_GE(r.steps[0].seconds, c.hours * 3600 - 1);
            // Noise alone moves single points by a fraction of a millivolt.
            EXPECT_LT(fall, 0.002);
        }
    }
}

// A full cell left a month loses 15-30 % of what it gives at 0.2C; a week, proportionally less.
TEST(NiMHCell, AChargedCellLosesAFifthAMonthAtRest) {
    const CellParameters p = defaultCell(Chemistry::NiMH);
    const auto afterRest = [&](double days) {
        Cell cell(p, 1);
        test::HandCycler cycler(cell, 2);
        cycler.discharge(p.capacityAh / 5, 1.0);
        cycler.run(p.capacityAh / 10, 16 * 3600);  // 0.1C for 16 h, as chargers do
        cycler.rest(days * 86400 + 3600);
        return cycler.discharge(p.capacityAh / 5, 1.0);
    };
    const double fresh = afterRest(0);
    EXPECT_GT(fresh, 0.9 * p.capacityAh);
    EXPECT_LE(fresh, 1.05 * p.capacityAh);
    const double week = 1 - afterRest(7) / fresh, month = 1 - afterRest(30) / fresh;
    EXPECT_GT(month, 0.12);
    EXPECT_LT(month, 0.30);
    EXPECT_GT(week, month * 0.2);
    EXPECT_LT(week, month * 0.4);
}

}  // namespace
}  // namespace vez::sim
