// Cells lose capacity and gain resistance with use and with time, each at its own pace:
// retention after equivalent cycles at an age factor, a knee, calendar aging that depends
// on the charge kept, eight cells of one program drifting apart, and the same seed making
// the same cell.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

#include "hand_cycler.h"

namespace vez::sim {
namespace {

using test::HandCycler;

// Full cycles at 1C: CC-CV to 4.2 V until C/20, CC down to 3.0 V. The discharged Ah of each.
std::vector<double> cycleAtOneC(Cell& cell, int cycles) {
    const double c = cell.parameters().capacityAh;
    HandCycler cycler(cell, 2);
    std::vector<double> out;
    for (int k = 0; k < cycles; ++k) {
        cycler.charge(c, 4.2, c / 20);
        out.push_back(cycler.discharge(c, 3.0));
    }
    return out;
}

CellParameters liIon(double ageFactor = 1, double kneeCycles = 0) {
    CellParameters p = defaultCell(Chemistry::LiIon);
    p.ageFactor = ageFactor;
    p.kneeCycles = kneeCycles;
    return p;
}

// About 80 % after 800 full cycles at 1C; an age factor of K gets there in 800 / K cycles.
TEST(CellAging, RetentionAfterFullCyclesAtAnAgeFactorKeepsToItsBand) {
    struct Case {
        double factor;
        int cycles;
        double low, high;
    };
    for (const Case c : {Case{1, 100, 0.93, 0.98}, Case{1, 800, 0.77, 0.86},
                         Case{4, 200, 0.77, 0.86}, Case{8, 100, 0.77, 0.86}}) {
        SCOPED_TRACE("factor " + std::to_string(c.factor) + ", " + std::to_string(c.cycles) +
                     " cycles");
        Cell cell(liIon(c.factor), 1);
        const std::vector<double> out = cycleAtOneC(cell, c.cycles);
        const double retention = out.back() / out.front();
        EXPECT_GE(retention, c.low);
        EXPECT_LE(retention, c.high);
        // Fade goes one way, whatever the cycle's own scatter.
        EXPECT_LT(out[out.size() - 1], out[out.size() / 2]);
        EXPECT_LT(out[out.size() / 2], out[0]);
    }
}

// Past the knee the fade runs away; before it nothing differs. The knee counts cycles of
// aging, so at an age factor of 8 it comes after about 50 cycles.
TEST(CellAging, AKneeBringsTheFadeForward) {
    Cell plain(liIon(8), 1), kneed(liIon(8, 400), 1);
    const std::vector<double> a = cycleAtOneC(plain, 100), b = cycleAtOneC(kneed, 100);
    const auto retention = [](const std::vector<double>& out, int cycle) {
        return out[static_cast<std::size_t>(cycle) - 1] / out.front();
    };
    EXPECT_NEAR(retention(b, 45), retention(a, 45), 0.005);
    EXPECT_LT(retention(b, 100), retention(a, 100) - 0.05);
}

// Resistance grows with fade: R0 half as much again at about 80 %, the aging state reported
// as it goes.
TEST(CellAging, ResistanceGrowsAsTheCapacityFades) {
    Cell cell(liIon(8), 1);
    const double r0 = cell.agedSeriesOhms(), capacity = cell.capacityAh();
    const std::vector<double> out = cycleAtOneC(cell, 100);
    EXPECT_GT(cell.agedSeriesOhms(), 1.3 * r0);
    EXPECT_LT(cell.agedSeriesOhms(), 2.0 * r0);
    EXPECT_LT(cell.capacityAh(), 0.9 * capacity);
    // Each cycle moves its discharge out and a little more back in.
    const double moved = std::accumulate(out.begin(), out.end(), 0.0);
    EXPECT_NEAR(cell.equivalentCycles(), moved / liIon().capacityAh, moved / liIon().capacityAh * 0.02);
    EXPECT_GT(cell.days(), 5);
    const Degradation d = cell.degradation();
    EXPECT_GT(d.cycling, 0.1);
    EXPECT_GT(d.calendar, 0);
    EXPECT_EQ(d.knee, 0);
}

// A year on the shelf: a few per cent, and more for a full cell than a half-charged one.
TEST(CellAging, CalendarAgingIsFasterForAFullCell) {
    const auto lossAfterAYear = [](double soc) {
        CellParameters p = liIon();
        p.initialSoc = soc;
        Cell cell(p, 1);
        const double before = cell.capacityAh();
        cell.flow(0, 365 * 86400.0);
        EXPECT_NEAR(cell.days(), 365, 1e-6);
        return 1 - cell.capacityAh() / before;
    };
    const double full = lossAfterAYear(1.0), half = lossAfterAYear(0.5);
    EXPECT_GT(full, 0.02);
    EXPECT_LT(full, 0.08);
    EXPECT_GT(full, 1.25 * half);
}

// Eight cells off one line, on one program: a spread of about a per cent in capacity at the
// start, and retention curves that drift apart slowly, never far.
TEST(CellAging, EightCellsOfOneProgramDriftApartSlowly) {
    std::vector<double> start, early, late;
    for (std::uint32_t seed = 1; seed <= 8; ++seed) {
        Cell cell(liIon(8), seed);
        const std::vector<double> out = cycleAtOneC(cell, 80);
        start.push_back(out.front());
        early.push_back(out[9] / out.front());
        late.push_back(out.back() / out.front());
    }
    const auto deviation = [](const std::vector<double>& v) {
        const double mean = std::accumulate(v.begin(), v.end(), 0.0) / v.size();
        double sum = 0;
        for (double x : v) sum += (x - mean) * (x - mean);
        return std::sqrt(sum / v.size()) / mean;
    };
    EXPECT_GT(deviation(start), 0.002);
    EXPECT_LT(deviation(start), 0.03);
    EXPECT_GT(deviation(late), 2 * deviation(early));
    EXPECT_LT(*std::max_element(late.begin(), late.end()) -
                  *std::min_element(late.begin(), late.end()),
              0.05);
}

// The spread comes from the seed alone: the same seed makes the same cell, another seed
// another one.
TEST(CellAging, TheSeedMakesTheCell) {
    for (Chemistry chemistry : {Chemistry::LiIon, Chemistry::NiMH, Chemistry::Supercap}) {
        SCOPED_TRACE(static_cast<int>(chemistry));
        const CellParameters p = defaultCell(chemistry);
        Cell a(p, 5), b(p, 5), c(p, 6);
        for (int k = 0; k < 1000; ++k) {
            for (Cell* cell : {&a, &b, &c}) cell->flow(p.capacityAh / 2, 1);
            ASSERT_EQ(a.voltage(0), b.voltage(0)) << k;
            ASSERT_EQ(a.noisy(1.0), b.noisy(1.0)) << k;
        }
        EXPECT_EQ(a.capacityAh(), b.capacityAh());
        EXPECT_NE(a.capacityAh(), c.capacityAh());
        EXPECT_NE(a.agedSeriesOhms(), c.agedSeriesOhms());
    }
}

// Every chemistry fades with use, from its own table: a cell with cycles behind it starts
// where a new one would arrive after those cycles.
TEST(CellAging, EveryChemistryStartsWithTheFadeOfItsCycles) {
    struct Case {
        Chemistry chemistry;
        double cycles;
        double low, high;  // capacity left
    };
    for (const Case c : {Case{Chemistry::LiIon, 800, 0.80, 0.92}, Case{Chemistry::NiMH, 600, 0.76, 0.84},
                         Case{Chemistry::Supercap, 1e6, 0.76, 0.84}}) {
        SCOPED_TRACE(static_cast<int>(c.chemistry));
        CellParameters p = defaultCell(c.chemistry);
        const double fresh = Cell(p, 1).capacityAh();
        p.agedCycles = c.cycles;
        const Cell aged(p, 1);
        EXPECT_GE(aged.capacityAh() / fresh, c.low);
        EXPECT_LE(aged.capacityAh() / fresh, c.high);
        EXPECT_GT(aged.agedSeriesOhms(), Cell(defaultCell(c.chemistry), 1).agedSeriesOhms() * 1.3);
    }
}

}  // namespace
}  // namespace vez::sim
