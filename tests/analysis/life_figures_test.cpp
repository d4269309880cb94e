// Life figures against the simulator's own cell: its model knows when the knee begins and when
// the cell reaches 80 %, so the figures found from its cycles are held to that truth. The cell is
// cycled in-process (a few thousand cycles a second), as a lab's supply and load would.

#include "analysis/life_figures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "hand_cycler.h"

namespace vez::analysis {
namespace {

struct SimulatedLife {
    std::vector<CycleFigures> cycles;
    long long kneeOnset = 0;  // the first cycle that ended with the model's knee fade begun
    long long to80 = 0;       // the first cycle that gave back 80 % of the first or less
};

// Full cycles at 1C (CC-CV to 4.2 V until C/20, CC down to 3.0 V) until the cell gives back
// `until` of its first cycle's discharge.
SimulatedLife cycleUntil(double ageFactor, double kneeCycles, std::uint32_t seed, double until) {
    sim::CellParameters p = sim::defaultCell(sim::Chemistry::LiIon);
    p.ageFactor = ageFactor;
    p.kneeCycles = kneeCycles;
    sim::Cell cell(p, seed);
    sim::test::HandCycler cycler(cell, 2);
    const double c = p.capacityAh;
    SimulatedLife life;
    for (long long k = 1; k <= 5000; ++k) {
        CycleFigures f;
        f.cycle = k;
        f.chargeAh = cycler.charge(c, 4.2, c / 20);
        f.dischargeAh = cycler.discharge(c, 3.0);
        f.coulombicEfficiency = f.dischargeAh / f.chargeAh;
        f.esr = cell.agedSeriesOhms();
        f.retention =
            f.dischargeAh / (life.cycles.empty() ? f.dischargeAh : life.cycles.front().dischargeAh);
        life.cycles.push_back(f);
        if (!life.kneeOnset && cell.degradation().knee > 0) life.kneeOnset = k;
        if (!life.to80 && *f.retention <= 0.8) life.to80 = k;
        if (*f.retention < until) break;
    }
    return life;
}

struct Aging {
    double ageFactor, knee;
    std::uint32_t seed;  // the cell's own spread of capacity, resistance and rate of aging
};

std::string named(const Aging& a) {
    return "age factor " + std::to_string(a.ageFactor) + ", knee " + std::to_string(a.knee) +
           ", seed " + std::to_string(a.seed);
}

// The knee's onset lands within 10 % of where the model's knee begins, for knees that come
// before 80 % at different times of life and cells of different spread, cycled to 60 %; the
// knee's own break follows it.
TEST(LifeFigures, TheKneeOfSimulatedCellsIsFoundWhereTheModelPutsIt) {
    for (const Aging a : {Aging{8, 200, 1}, Aging{8, 400, 2}, Aging{8, 400, 5}, Aging{4, 400, 3},
                          Aging{4, 600, 3}, Aging{2, 400, 9}}) {
        SCOPED_TRACE(named(a));
        const SimulatedLife sim = cycleUntil(a.ageFactor, a.knee, a.seed, 0.6);
        ASSERT_GT(sim.kneeOnset, 0);
        const LifeFigures life = lifeFigures(sim.cycles);
        ASSERT_TRUE(life.knee);
        const double truth = static_cast<double>(sim.kneeOnset);
        EXPECT_NEAR(life.knee->onset, truth, 0.1 * truth);
        EXPECT_GT(life.knee->cycle, life.knee->onset);
        // Reached: measured, not forecast, and at the cycle the cell got there.
        EXPECT_FALSE(life.to80.forecast);
        ASSERT_TRUE(life.to80.cycle);
        EXPECT_GT(*life.to80.cycle, static_cast<double>(sim.to80 - 1));
        EXPECT_LE(*life.to80.cycle, static_cast<double>(sim.to80));
    }
}

// A cell without a knee has none, and its fade per 100 cycles is the straight line's.
TEST(LifeFigures, ASteadyFadeHasNoKnee) {
    const SimulatedLife sim = cycleUntil(8, 0, 1, 0.7);
    const LifeFigures life = lifeFigures(sim.cycles);
    EXPECT_FALSE(life.knee);
    ASSERT_TRUE(life.fadePer100);
    const double n = static_cast<double>(sim.cycles.size());
    const double mean = (1 - *sim.cycles.back().retention) / (n - 1) * 100;
    EXPECT_NEAR(*life.fadePer100, mean, 0.3 * mean);
}

// From the first quarter of a life, the cycle at which the cell reaches 80 %: within 15 % of
// when it does, and the interval holds it.
TEST(LifeFigures, CyclesTo80FromTheFirstQuarterOfLifeHoldTheTruth) {
    for (const Aging a : {Aging{8, 0, 1}, Aging{8, 0, 4}, Aging{4, 0, 2}, Aging{2, 0, 6}}) {
        SCOPED_TRACE(named(a));
        const SimulatedLife sim = cycleUntil(a.ageFactor, a.knee, a.seed, 0.8);
        ASSERT_GT(sim.to80, 0);
        const std::vector<CycleFigures> quarter(
            sim.cycles.begin(), sim.cycles.begin() + static_cast<std::ptrdiff_t>(sim.to80 / 4));
        const LifeFigures life = lifeFigures(quarter);
        const double truth = static_cast<double>(sim.to80);
        ASSERT_TRUE(life.to80.cycle);
        EXPECT_TRUE(life.to80.forecast);
        EXPECT_NEAR(*life.to80.cycle, truth, 0.15 * truth);
        ASSERT_TRUE(life.to80.low && life.to80.high);
        EXPECT_LE(*life.to80.low, truth);
        EXPECT_GE(*life.to80.high, truth);
        // 90 % comes first, forecast too when not yet reached.
        ASSERT_TRUE(life.to90.cycle);
        EXPECT_LT(*life.to90.cycle, *life.to80.cycle);
    }
}

// The figures that are plain sums, on cycles made by hand: mean CE over the cycles that have
// one, resistance growth over five cycles at each end, the crossing between two cycles, and
// the final steps left out.
TEST(LifeFigures, PlainFiguresOfHandMadeCycles) {
    std::vector<CycleFigures> cycles;
    for (int k = 1; k <= 20; ++k) {
        CycleFigures f;
        f.cycle = k;
        f.dischargeAh = 2.0 - 0.02 * (k - 1);  // 1 % a cycle
        f.retention = f.dischargeAh / 2.0;
        f.coulombicEfficiency = k % 2 ? 0.99 : 0.97;
        f.esr = k <= 10 ? 0.030 : 0.036;
        cycles.push_back(f);
    }
    CycleFigures final;
    final.cycle = 21;
    final.finalSteps = true;
    final.retention = 0.1;
    final.esr = 1.0;
    cycles.push_back(final);
    const LifeFigures life = lifeFigures(cycles);
    ASSERT_TRUE(life.firstDischargeAh && life.meanCoulombicEfficiency && life.esrGrowth);
    EXPECT_DOUBLE_EQ(*life.firstDischargeAh, 2.0);
    EXPECT_NEAR(*life.meanCoulombicEfficiency, 0.98, 1e-12);
    EXPECT_NEAR(*life.esrGrowth, 0.2, 1e-12);
    ASSERT_TRUE(life.fadePer100);
    EXPECT_NEAR(*life.fadePer100, 1.0, 1e-9);
    // 90 % falls on cycle 11 exactly; 80 % is never reached by cycle 20 (81 %) but a straight
    // fade forecasts it at cycle 21.
    ASSERT_TRUE(life.to90.cycle);
    EXPECT_FALSE(life.to90.forecast);
    EXPECT_NEAR(*life.to90.cycle, 11, 1e-9);
    ASSERT_TRUE(life.to80.cycle);
    EXPECT_TRUE(life.to80.forecast);
    EXPECT_NEAR(*life.to80.cycle, 21, 0.5);
    EXPECT_FALSE(life.knee);
}

// Nothing to say: no cycle that both charged and discharged, or a cell that does not fade.
TEST(LifeFigures, NoFadeNoForecast) {
    EXPECT_FALSE(lifeFigures({}).to80.cycle);
    std::vector<CycleFigures> flat;
    for (int k = 1; k <= 30; ++k) {
        CycleFigures f;
        f.cycle = k;
        f.dischargeAh = 1;
        f.retention = 1;
        flat.push_back(f);
    }
    const LifeFigures life = lifeFigures(flat);
    EXPECT_FALSE(life.to80.cycle);
    EXPECT_FALSE(life.to90.cycle);
    EXPECT_FALSE(life.knee);
    EXPECT_FALSE(life.esrGrowth);
}

}  // namespace
}  // namespace vez::analysis
