// The cycle figures and the differential curves of tests recorded by the recorder from a
// made-up cell whose figures are known exactly.

#include <gtest/gtest.h>

#include <algorithm>

#include "analysis/test_analysis.h"
#include "analysis_fixture.h"
#include "recorded_test.h"

namespace vez::analysis {
namespace {

class AnalysisTest : public test::TempDirTest {
protected:
    TestAnalysis analyze(const test::SyntheticCell& cell, AnalysisOptions options = {}) {
        truth_ = test::recordSyntheticTest(dir_.string(), "cell", cell);
        return analyzeTest(findTestFiles(path("cell.txt")), options);
    }
    test::SyntheticTruth truth_;
};

// The curves of the cycle's step in direction d: a cycle of the made-up cell has one each.
const StepCurves& stepCurves(const TestAnalysis& a, long long cycle, Direction d) {
    const auto it = std::find_if(a.curves.begin(), a.curves.end(), [&](const StepCurves& c) {
        return c.cycle == cycle && c.direction == d;
    });
    EXPECT_NE(it, a.curves.end());
    return *it;
}

double peakVolts(const Curve& c) {
    const auto peak = std::max_element(c.y.begin(), c.y.end());
    return c.x[static_cast<std::size_t>(peak - c.y.begin())];
}

double area(const Curve& c, double binVolts) {
    double sum = 0;
    for (double y : c.y) sum += y * binVolts;
    return sum;
}

// Capacities as the cell moved them, efficiencies, retention against cycle 1 as the
// capacity fades, the mean discharge voltage, the ESR the discharge points carry and the
// CLK file's jump resistances; in every time format, since the figures come from the charge
// and energy columns.
TEST_F(AnalysisTest, CycleFiguresFollowTheCellInEveryTimeFormat) {
    for (int format : {0, 4}) {
        test::SyntheticCell cell;
        cell.cycles = 4;
        cell.fadePerCycle = 0.05;
        cell.timeFormat = format;
        const TestAnalysis a = analyze(cell);
        SCOPED_TRACE(format);
        const double drop = cell.amps * cell.ohms;
        const double dischargeVolts = test::kSyntheticMeanOcv - drop;
        const double chargeVolts = test::kSyntheticMeanOcv + drop;
        EXPECT_TRUE(a.problems.empty());
        ASSERT_EQ(a.cycles.size(), 4u);
        for (std::size_t k = 0; k < a.cycles.size(); ++k) {
            const CycleFigures& c = a.cycles[k];
            EXPECT_EQ(c.cycle, static_cast<long long>(k + 1));
            EXPECT_NEAR(c.dischargeAh, truth_.dischargeAh[k], 2e-6);
            EXPECT_NEAR(c.chargeAh, truth_.chargeAh[k], 2e-6);
            // The same charge moves both ways, I R below and I R above the mean voltage at
            // rest. The files keep a discharge's ~45 mAh to 4 decimals and its ~160 mWh to 3,
            // which is 1e-6 of the ratios and 1e-5 V of the mean voltage at most.
            EXPECT_NEAR(*c.coulombicEfficiency, 1.0, 3e-6);
            EXPECT_NEAR(*c.retention, truth_.dischargeAh[k] / truth_.dischargeAh[0], 3e-6);
            EXPECT_NEAR(*c.meanDischargeVolts, dischargeVolts, 2e-5);
            EXPECT_NEAR(*c.energyEfficiency, dischargeVolts / chargeVolts, 1e-5);
            EXPECT_NEAR(*c.esr, cell.ohms, 1e-9);
            // The jumps at the rests' ends and starts show the series resistance too.
            EXPECT_NEAR(c.esrCharge.value_or(0), cell.ohms, cell.ohms * 0.05);
            EXPECT_NEAR(c.esrDischarge.value_or(0), cell.ohms, cell.ohms * 0.05);
        }
        EXPECT_NEAR(*a.cycles[3].retention, 0.95 * 0.95 * 0.95, 1e-3);
    }
}

// The charge histogram peaks on the flat stretch, shifted by I R as the current flows,
// holds exactly the charge moved, and keeps its peak when the voltage is noisy.
TEST_F(AnalysisTest, DqDvPeaksOnTheFlatStretchWithAndWithoutNoise) {
    for (double noise : {0.0, 0.003}) {
        SCOPED_TRACE(noise);
        test::SyntheticCell cell;
        cell.cycles = 2;
        cell.noiseVolts = noise;
        const TestAnalysis a = analyze(cell);
        ASSERT_EQ(a.curves.size(), 4u);
        const double shift = cell.amps * cell.ohms, bin = kDefaultBinVolts;
        const Curve& charge = stepCurves(a, 2, Direction::Charge).dqdv;
        const Curve& discharge = stepCurves(a, 2, Direction::Discharge).dqdv;
        EXPECT_GE(peakVolts(charge), test::kSyntheticFlatFrom + shift - bin);
        EXPECT_LE(peakVolts(charge), test::kSyntheticFlatTo + shift + bin);
        EXPECT_GE(peakVolts(discharge), test::kSyntheticFlatFrom - shift - bin);
        EXPECT_LE(peakVolts(discharge), test::kSyntheticFlatTo - shift + bin);
        // On the flat stretch 0.2 V holds the whole capacity: C / 0.2 Ah/V.
        EXPECT_NEAR(*std::max_element(charge.y.begin(), charge.y.end()), cell.capacityAh / 0.2,
                    cell.capacityAh / 0.2 * 0.15);
        EXPECT_NEAR(area(charge, bin), truth_.chargeAh[1], 1e-5);
        EXPECT_NEAR(area(discharge, bin), truth_.dischargeAh[1], 1e-5);
        for (std::size_t k = 1; k < charge.x.size(); ++k) {
            ASSERT_NEAR(charge.x[k] - charge.x[k - 1], bin, 1e-9);
        }
    }
}

// A finer grid moves the peak no further than its own bin width.
TEST_F(AnalysisTest, TheBinWidthIsTheOptionsOne) {
    test::SyntheticCell cell;
    cell.cycles = 1;
    const TestAnalysis a = analyze(cell, {.binVolts = 0.002});
    const Curve& charge = stepCurves(a, 1, Direction::Charge).dqdv;
    EXPECT_NEAR(charge.x[1] - charge.x[0], 0.002, 1e-9);
    EXPECT_NEAR(area(charge, 0.002), truth_.chargeAh[0], 1e-5);
    EXPECT_GE(peakVolts(charge), test::kSyntheticFlatFrom + 0.005 - 0.002);
    EXPECT_LE(peakVolts(charge), test::kSyntheticFlatTo + 0.005 + 0.002);
}

// dV/dQ on its charge grid: the slope of the rest voltage over the charge, 1.2 V per
// capacity off the flat stretch and 0.2 V per capacity on it, in both directions.
TEST_F(AnalysisTest, DvDqFollowsTheSlopeOfTheRestVoltage) {
    test::SyntheticCell cell;
    cell.cycles = 1;
    cell.noiseVolts = 0.002;
    const TestAnalysis a = analyze(cell);
    ASSERT_EQ(a.curves.size(), 2u);
    for (const StepCurves& step : a.curves) {
        const Curve& c = step.dvdq;
        SCOPED_TRACE(step.step);
        ASSERT_GE(c.x.size(), kChargeBins / 2 - 2);
        ASSERT_LE(c.x.size(), kChargeBins);
        const double capacity = truth_.chargeAh[0];
        const auto at = [&](double part) {
            const auto k = std::lower_bound(c.x.begin(), c.x.end(), part * capacity) - c.x.begin();
            return c.y[static_cast<std::size_t>(k)];
        };
        EXPECT_NEAR(at(0.2), 1.2 / capacity, 0.1 / capacity);
        EXPECT_NEAR(at(0.5), 0.2 / capacity, 0.1 / capacity);
        EXPECT_NEAR(at(0.8), 1.2 / capacity, 0.1 / capacity);
    }
}

// The final steps run under the cycle number after the last: they are no cycle, so they add no
// row to the cycles (nor a retention against the first), and come apart, whole.
TEST_F(AnalysisTest, FinalStepsCountedAsOneMoreCycle) {
    test::SyntheticCell cell;
    cell.cycles = 2;
    cell.finalSteps = true;
    const TestAnalysis a = analyze(cell);
    EXPECT_EQ(a.plan.cycles, 2);
    ASSERT_EQ(a.cycles.size(), 2u);
    EXPECT_EQ(a.cycles.back().cycle, 2);
    ASSERT_TRUE(a.finalSteps);
    EXPECT_EQ(a.finalSteps->cycle, 3);
    // The END point after it adds half a sample's discharge, 2.8e-6 Ah.
    EXPECT_NEAR(a.finalSteps->dischargeAh, truth_.finalDischargeAh, 3e-6);
    EXPECT_FALSE(a.finalSteps->retention);
    EXPECT_FALSE(a.finalSteps->coulombicEfficiency);
    // Nor do they take the place of the last cycle among those worth a first look.
    EXPECT_EQ(representativeCycles(a), (std::vector<long long>{1, 2}));
}

// A group of channels in parallel tests one object; the master's files hold its share of the
// current (1/N) and the resistance that share sees (N times). The figures are the object's:
// capacity, ESR and the jump resistances as a single channel would give for the same cell.
TEST_F(AnalysisTest, ParallelGroupGivesTheMastersShareForTheObject) {
    for (const int channels : {1, 2, 8}) {
        SCOPED_TRACE(channels);
        test::SyntheticCell cell;
        cell.cycles = 2;
        cell.channels = channels;
        const TestAnalysis a = analyze(cell);
        EXPECT_EQ(a.plan.channels, channels);
        ASSERT_EQ(a.cycles.size(), 2u);
        for (std::size_t k = 0; k < a.cycles.size(); ++k) {
            const CycleFigures& c = a.cycles[k];
            // The master's share goes to the file in 4 decimals of mAh: N of those at most.
            EXPECT_NEAR(c.dischargeAh, truth_.dischargeAh[k], 2e-6 * channels);
            EXPECT_NEAR(c.chargeAh, truth_.chargeAh[k], 2e-6 * channels);
            EXPECT_NEAR(*c.esr, cell.ohms, 1e-6);
            EXPECT_NEAR(c.esrCharge.value_or(0), cell.ohms, cell.ohms * 0.05);
            EXPECT_NEAR(c.esrDischarge.value_or(0), cell.ohms, cell.ohms * 0.05);
        }
        EXPECT_NEAR(area(stepCurves(a, 2, Direction::Discharge).dqdv, kDefaultBinVolts),
                    truth_.dischargeAh[1], 1e-5 * channels);
    }
}

}  // namespace
}  // namespace vez::analysis
