/*
 * Checks how CLK lines become the curves and axes of the cycle chart. A row's source entry selects
 * a CLK view; rebuildCycleChart reads the views of marked groups into CycleChartState, clears the
 * marks and returns the figure with its axes. Points of unmarked groups stay in the state between
 * calls, so a test that changes lines or options must set a mark before rebuilding. The last test
 * covers the source lists and how they shrink with the analyzer's model.
 */
#include "recording/cycle_chart.h"

#include <gmock/gmock.h>

#include "chart_lines.h"
#include "recording/chart_sources.h"

namespace vez::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::SizeIs;

// Entry 0 is no source, 1 to 8 are the files (views 8 to 15) and 9 to 16 the channels (views 0 to
// 7), so entry 10 reads view 1.
constexpr int kChannel2 = 10;  // source entry "Канал 2"
constexpr int kFile1 = 1;
// Positions among the nine figures of a cycle line, counted from 0 at ESRa; 9 lies past the last
// figure and means no curve.
constexpr int kQ = 1, kE = 2, kIlk = 6, kNoQuantity = 9;

// Group 0 shows channel 2, whose view mixes three good cycle lines with a header, a blank, a step
// line and a damaged cycle line. Expecting exactly cycles 0, 1 and 2 therefore also proves that
// the rest is skipped.
class CycleChartTest : public ::testing::Test {
protected:
    void SetUp() override {
        station.app.ready = true;
        station.cycleChart.rows[0].source = kChannel2;
        // Per-step CLK view: step lines in between, only cycle lines count.
        station.views.clk[1] = {
            "  Cycle  Step    Drt,s   Ue,V   Ie,mA ESRa,R    Q,mAh    E,mWh",
            cycleLine(0, 0.10, -900, -3300),
            "",
            padLeft("1", 7) + "    1DCC    3600.0 3.5000  -500.0 0.1000 -500.000",
            cycleLine(1, 0.11, -1000, -3600),
            "      2  GNRL  damaged",
            cycleLine(2, 0.12, -990, -3500),
        };
        station.views.cycleChartReload.fill(true);
    }
    CycleChartFigure rebuild() {
        auto figure = rebuildCycleChart(station, state);
        EXPECT_TRUE(figure);
        return figure.value_or(CycleChartFigure{});
    }
    const CycleChartGroup& group(int g) { return state.groups[static_cast<std::size_t>(g)]; }

    Station station;
    CycleChartState state;
};

TEST_F(CycleChartTest, CycleLinesAreDrawnAgainstTheirCycleNumber) {
    station.cycleChart.parameterRight = kQ;
    const CycleChartFigure f = rebuild();
    EXPECT_THAT(group(0).left.x, ElementsAre(0, 1, 2));
    EXPECT_THAT(group(0).left.y, ElementsAre(0.10, 0.11, 0.12));
    EXPECT_THAT(group(0).right.y, ElementsAre(-900, -1000, -990));
    EXPECT_EQ(f.left.caption, "ESRa, Ohm");
    EXPECT_EQ(f.right.caption, "Q, mAh");
    EXPECT_EQ(f.bottom.caption, "Циклы заряда-разряда");
    // The axis keeps a length of 10 although the largest cycle is 2.
    EXPECT_EQ(f.bottom.max, 10);
    EXPECT_THAT(station.views.cycleChartReload, ::testing::Each(false));
}

// The sign change reaches Q and E alone: -1000 is drawn as 1000, while the leakage current keeps
// its 0.5.
TEST_F(CycleChartTest, OptionsHideCyclesAndTurnChargeAndEnergyPositive) {
    station.cycleChart.parameterLeft = kQ;
    station.cycleChart.parameterRight = kE;
    station.cycleChart.hideCycle0 = true;
    station.cycleChart.minusQE = true;
    rebuild();
    EXPECT_THAT(group(0).left.x, ElementsAre(1, 2));
    EXPECT_THAT(group(0).left.y, ElementsAre(1000, 990));
    EXPECT_THAT(group(0).right.y, ElementsAre(3600, 3500));

    station.cycleChart.hideCycle0 = false;
    station.cycleChart.hideCycle1 = true;
    station.cycleChart.parameterLeft = kIlk;  // not a charge: keeps its sign
    // The first rebuild cleared the marks; without a new one the group would keep the points read
    // under the old options.
    station.views.cycleChartReload[0] = true;
    rebuild();
    EXPECT_THAT(group(0).left.x, ElementsAre(0, 2));
    EXPECT_THAT(group(0).left.y, ElementsAre(0.5, 0.5));
}

// With no quantity chosen the axis has neither caption nor labels, and its range stays at 0.
TEST_F(CycleChartTest, BothQuantitiesNoneDrawNothingAndHideTheLabels) {
    station.cycleChart.parameterLeft = kNoQuantity;
    station.cycleChart.parameterRight = kNoQuantity;
    const CycleChartFigure f = rebuild();
    EXPECT_THAT(group(0).left.x, IsEmpty());
    EXPECT_THAT(group(0).right.x, IsEmpty());
    EXPECT_FALSE(f.left.labels);
    EXPECT_FALSE(f.right.labels);
    EXPECT_EQ(f.left.max, 0);
    EXPECT_EQ(f.right.caption, "");
}

TEST_F(CycleChartTest, ScaleAxesAndLabelsFollowTheFields) {
    // Texts 0 and 1 bound the left axis and 2 and 3 the right one. The order within a pair does
    // not matter: 0.5 and 0 give the range 0 to 0.5.
    station.cycleChart.scaleTexts[0] = "0.5";  // ESR: swapped
    station.cycleChart.scaleTexts[1] = "0";
    station.cycleChart.parameterRight = kQ;
    station.cycleChart.scaleTexts[2] = "0";
    station.cycleChart.scaleTexts[3] = "";
    const CycleChartFigure f = rebuild();
    EXPECT_EQ(f.left.min, 0);
    EXPECT_EQ(f.left.max, 0.5);
    EXPECT_TRUE(f.left.labels);
    EXPECT_FALSE(f.right.labels);  // both values 0
    const ChartScales scales = cycleChartScales(station.cycleChart);
    // An empty field is flagged as bad, unlike a typed "0", though both count as 0 for the axis.
    EXPECT_TRUE(scales.bad[3]);
    EXPECT_FALSE(scales.bad[2]);
}

TEST_F(CycleChartTest, OnlyMarkedGroupsAreReadAgain) {
    station.cycleChart.rows[5].source = kFile1;
    station.views.clk[8] = {cycleLine(37, 0.2, -800, -3000)};
    CycleChartFigure f = rebuild();
    // The axis ends on a multiple of its increment beyond the largest cycle: 37 with an increment
    // of 2 gives 38.
    EXPECT_EQ(f.bottom.max, 38);
    EXPECT_EQ(f.bottom.increment, 2);
    EXPECT_THAT(group(5).left.x, ElementsAre(37));

    // New lines reach the chart only with the group's mark; the largest cycle stays.
    station.views.clk[8].push_back(cycleLine(38, 0.2, -800, -3000));
    station.views.clk[1].push_back(cycleLine(3, 0.13, -980, -3400));
    station.views.cycleChartReload[0] = true;
    f = rebuild();
    // Cycle 38 is already in file 1's view, but group 5 has no mark and keeps its single point.
    EXPECT_FALSE(f.reloaded[5]);
    EXPECT_TRUE(f.reloaded[0]);
    EXPECT_THAT(group(5).left.x, SizeIs(1));
    EXPECT_THAT(group(0).left.x, ElementsAre(0, 1, 2, 3));
    EXPECT_EQ(f.bottom.max, 38);

    // A group showing file 1 (view 8) follows the file's mark, whatever its number.
    station.views.cycleChartReload[8] = true;
    f = rebuild();
    EXPECT_TRUE(f.reloaded[5]);
    EXPECT_TRUE(f.reloaded[8]);
    EXPECT_THAT(group(5).left.x, ElementsAre(37, 38));

    station.app.ready = false;
    EXPECT_FALSE(rebuildCycleChart(station, state));
}

// 1200 cycles under a limit of 500 need every third one: 1200 / 3 = 400 points, at cycles 1, 4, 7
// and so on. The axis still reaches past cycle 1200.
TEST_F(CycleChartTest, PointLimitSpacesTheCycles) {
    station.views.clk[1].clear();
    for (int c = 1; c <= 1200; ++c) station.views.clk[1].push_back(cycleLine(c, 0.1, -900, -3300));
    station.cycleChart.pointCount = 4;  // "500 циклв"
    const CycleChartFigure f = rebuild();
    ASSERT_THAT(group(0).left.x, SizeIs(400));
    EXPECT_EQ(group(0).left.x[1], 4);
    EXPECT_EQ(f.bottom.max, 1300);
    EXPECT_EQ(f.bottom.increment, 100);
}

// A list holds "none", eight files and the model's channels: 1 + 8 + 8 = 17, 1 + 8 + 2 = 11 for
// model 20 and 1 + 8 + 1 = 10 for model 19. Model 0 gets the full list.
TEST(ChartSources, ListsOfferTheChannelsOfTheModel) {
    EXPECT_THAT(chartSourceItems(21), SizeIs(17));
    EXPECT_THAT(chartSourceItems(0), SizeIs(17));
    EXPECT_THAT(chartSourceItems(20), SizeIs(11));
    const auto single = chartSourceItems(19);
    ASSERT_THAT(single, SizeIs(10));
    EXPECT_EQ(single[0], "Нет");
    EXPECT_EQ(single[8], "Файл 8");
    EXPECT_EQ(single[9], "Канал 1");
    EXPECT_EQ(chartSourceView(0), -1);
    EXPECT_EQ(chartSourceView(1), 8);
    EXPECT_EQ(chartSourceView(9), 0);
    EXPECT_EQ(chartSourceView(16), 7);

    Station station;
    station.device.deviceType = 20;
    // Model 20 offers entries 0 to 10, so 11 and 16 fall back to 0 while 10 survives. The cycle
    // chart's changed row is marked for reading, and a second call finds nothing left to change.
    station.rawChart.rows[2].source = 11;   // "Канал 3"
    station.cycleChart.rows[4].source = 10; // "Канал 2" stays
    station.cycleChart.rows[6].source = 16; // "Канал 8"
    EXPECT_TRUE(fitChartSources(station));
    EXPECT_EQ(station.rawChart.rows[2].source, 0);
    EXPECT_EQ(station.cycleChart.rows[4].source, 10);
    EXPECT_EQ(station.cycleChart.rows[6].source, 0);
    EXPECT_TRUE(station.views.cycleChartReload[6]);
    EXPECT_FALSE(station.views.cycleChartReload[4]);
    EXPECT_FALSE(fitChartSources(station));
}

}  // namespace
}  // namespace vez::testing
