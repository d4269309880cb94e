/*
 * Fills RAW views with a column header and measured lines, has rawChartFigure build a figure from
 * them and compares its curves, axes and styles with values worked out by hand. The choices in
 * station.rawChart decide which views are read and which quantities are plotted, so a test sets
 * them and fills its views before it calls figure(). View 0 holds channel 1's running cycle and
 * view 16 the one before. The last two tests try the scale fields and the axis ladders by
 * themselves, without a figure.
 */
#include "recording/raw_chart.h"

#include <gmock/gmock.h>

#include "chart_lines.h"

namespace vez::testing {
namespace {

using ::testing::DoubleEq;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Pointwise;
using ::testing::SizeIs;

constexpr int kChannel1 = 9;  // source entry "Канал 1"

// Row 0 shows channel 1 and the seven pairs of scale fields read 0 to 10. The cache lives as long
// as the test, so a second figure() may reuse lines that the first one read.
class RawChartTest : public ::testing::Test {
protected:
    void SetUp() override {
        station.rawChart.rows[0].source = kChannel1;
        // An even field is the minimum of a pair and the odd one after it the maximum.
        for (int k = 0; k < 14; k += 2) {
            station.rawChart.scaleTexts[static_cast<std::size_t>(k)] = "0";
            station.rawChart.scaleTexts[static_cast<std::size_t>(k) + 1] = "10";
        }
    }
    // Fills RAW view `view` with a header and the points, and shows their cycle.
    void fill(int view, const std::vector<RawPoint>& points, const char* unit = "s") {
        RawView& raw = station.views.raw[static_cast<std::size_t>(view)];
        // The second line is the column header. A view without it draws nothing, and the unit
        // after "Time," decides how the time fields are read.
        raw.lines = {"Объект: 12345", std::string("  Cycle  Step   Time,") + unit +
                                          "    U,V    I,mA  ESR,R    Q,mAh    E,mWh"};
        for (const RawPoint& p : points) raw.lines.push_back(rawLine(p));
        // Taken from the first point, so lines of another cycle that a test appends later do not
        // belong to the shown one. Without points the view shows no cycle, which is -1.
        raw.shownCycle = points.empty() ? -1 : points.front().cycle;
    }
    RawChartFigure figure() { return rawChartFigure(station, ChartAxis{}, cache); }
    const ChartSeries& series(const RawChartFigure& f, int group, int role) {
        // The curves lie in one flat list, four roles to a group: those of group 3 begin at 12.
        return f.series[static_cast<std::size_t>(4 * group + role)];
    }

    Station station;
    RawLineCache cache;
};

TEST_F(RawChartTest, AViewWithoutHeaderOrShownCycleDrawsNothing) {
    fill(0, {{5, 1, 3.9, -100}, {5, 2, 3.8, -100}});
    // Takes out the column header and leaves the object line and the points, so only the missing
    // header can keep the curve empty.
    station.views.raw[0].lines.erase(station.views.raw[0].lines.begin() + 1);
    EXPECT_THAT(series(figure(), 0, kLeftCurrent).x, IsEmpty());

    fill(0, {{5, 1, 3.9, -100}, {5, 2, 3.8, -100}});
    station.views.raw[0].shownCycle = -1;
    EXPECT_THAT(series(figure(), 0, kLeftCurrent).x, IsEmpty());

    station.views.raw[0].shownCycle = 5;
    const RawChartFigure f = figure();
    EXPECT_THAT(series(f, 0, kLeftCurrent).y, ElementsAre(3.9, 3.8));
    EXPECT_THAT(series(f, 0, kRightCurrent).y, ElementsAre(-100, -100));
    EXPECT_EQ(f.title, "Графики U(t), I(t).");
    EXPECT_EQ(f.left.caption, "Напряжение, В");
    EXPECT_EQ(f.right.caption, "Ток, мА");
}

TEST_F(RawChartTest, OnlyLinesOfTheShownCycleCountAndTimeRunsOnAcrossSteps) {
    // Two steps: the time restarts with the second, elapsed time goes on.
    fill(0, {{5, 10, 3.9}, {5, 20, 3.8}, {5, 5, 3.7}, {5, 15, 3.6}});
    station.views.raw[0].lines.push_back(rawLine({6, 30, 3.5}));
    station.views.raw[0].lines.push_back("Завершено пользователем: 01.02.2024 11:00:00");
    const RawChartFigure f = figure();
    // The second step's 5 and 15 are added to the 20 at which the first one ended, giving 25 and
    // 35. The line of cycle 6 and the closing text give no points.
    EXPECT_THAT(series(f, 0, kLeftCurrent).x, ElementsAre(10, 20, 25, 35));
}

TEST_F(RawChartTest, ChargeAndEnergyAccumulateOverTheCycle) {
    station.rawChart.parameter = 3;  // U(t), Q(t)
    fill(0, {{5, 10, 3.9, -500, 0, -0.5, -2}, {5, 20, 3.8, -500, 0, -1.0, -4},
             {5, 10, 3.9, 200, 0, 0.2, 1}, {5, 20, 4.0, 200, 0, 0.4, 2}});
    // The charge field starts again with each step, so the second step builds on the -1.0 left by
    // the first: -1.0 + 0.2 = -0.8 and -1.0 + 0.4 = -0.6.
    EXPECT_THAT(series(figure(), 0, kRightCurrent).y,
                Pointwise(DoubleEq(), {-0.5, -1.0, -0.8, -0.6}));

    station.rawChart.parameter = 16;  // U(-E): the step's own discharge energy
    const RawChartFigure f = figure();
    // Energy given off is plotted with its sign turned, -2 and -4 becoming 2 and 4. The two
    // charging points are left out.
    EXPECT_THAT(series(f, 0, kLeftCurrent).x, ElementsAre(2, 4));
    EXPECT_THAT(series(f, 0, kLeftCurrent).y, ElementsAre(3.9, 3.8));
    EXPECT_EQ(f.bottom.caption, "Энергия, мВт·ч");
}

TEST_F(RawChartTest, EachPairPlotsItsQuantities) {
    // Charging point (I > 0, ESR 0) and a discharging one with an ESR.
    fill(0, {{5, 10, 4.0, 250, 0, 0, 0}, {5, 20, 2.0, -500, 0.05, 0, 0}});
    // Volts times milliamperes gives 4 x 250 = 1000 and 2 x -500 = -1000. The quotient is volts
    // over milliamperes, 2 / 500 = 0.004. An ESR of 0 means that none was measured, so the first
    // point is missing from the ESR curves.
    const struct {
        int pair;
        std::vector<double> left, right, leftX;
    } cases[] = {
        {1, {4, 2}, {1000, -1000}, {10, 20}},  // P = I x |U|
        {2, {4, 2}, {0.004}, {10, 20}},        // R = |U / I| only while discharging
        {5, {0.05}, {4, 2}, {20}},             // ESR only where measured
        {11, {}, {0.05}, {}},                  // ESR against U
        {17, {4, 2}, {}, {250, -500}},         // U against I
        {18, {250, -500}, {}, {4, 2}},         // I against U
    };
    for (const auto& c : cases) {
        station.rawChart.parameter = c.pair;
        const RawChartFigure f = figure();
        EXPECT_THAT(series(f, 0, kLeftCurrent).y, Pointwise(DoubleEq(), c.left)) << c.pair;
        EXPECT_THAT(series(f, 0, kRightCurrent).y, Pointwise(DoubleEq(), c.right)) << c.pair;
        EXPECT_THAT(series(f, 0, kLeftCurrent).x, Pointwise(DoubleEq(), c.leftX)) << c.pair;
        // Pairs up to 10 run against time, the later ones against another measured quantity.
        EXPECT_EQ(f.againstTime, c.pair <= 10) << c.pair;
    }
    station.rawChart.parameter = 11;
    // The left and right curves have their own x values. The loop looks only at the left ones,
    // which are empty for this pair.
    EXPECT_THAT(series(figure(), 0, kRightCurrent).x, ElementsAre(2));  // ESR(U) by U
}

TEST_F(RawChartTest, PreviousCycleJoinsOrStartsAgainByCycleMode) {
    fill(16, {{4, 50, 3.0}, {4, 100, 3.1}});  // channel 1's previous cycle
    fill(0, {{5, 30, 3.2}, {5, 60, 3.3}});

    station.rawChart.cycleCount = 0;  // "Текущ. цикл"
    RawChartFigure f = figure();
    EXPECT_THAT(series(f, 0, kLeftCurrent).x, ElementsAre(30, 60));
    EXPECT_THAT(series(f, 0, kLeftPrevious).x, IsEmpty());

    station.rawChart.cycleCount = 1;  // "Тк.+ пред. Л": one continuous curve
    f = figure();
    // The previous cycle ends at 100, so the running one is moved on by that much: 30 becomes 130
    // and 60 becomes 160. Both lie in the current curve, which leaves the previous one empty.
    EXPECT_THAT(series(f, 0, kLeftCurrent).x, ElementsAre(50, 100, 130, 160));
    EXPECT_THAT(series(f, 0, kLeftCurrent).y, ElementsAre(3.0, 3.1, 3.2, 3.3));
    EXPECT_THAT(series(f, 0, kLeftPrevious).x, IsEmpty());

    station.rawChart.cycleCount = 2;  // "Тк.+ пред. З": two curves from 0
    f = figure();
    EXPECT_THAT(series(f, 0, kLeftCurrent).x, ElementsAre(30, 60));
    EXPECT_THAT(series(f, 0, kLeftPrevious).x, ElementsAre(50, 100));
    EXPECT_THAT(series(f, 0, kRightPrevious).y, SizeIs(2));
}

TEST_F(RawChartTest, TimeAxisTakesItsUnitAndLadderFromTheLongestCycle) {
    fill(0, {{5, 0, 3.9}, {5, 700, 3.8}});
    RawChartFigure f = figure();
    EXPECT_EQ(f.bottom.caption, "Время, м");
    EXPECT_EQ(f.bottom.min, 0);
    // 700 s is 11.67 minutes, and the first ladder limit above that is 12.
    EXPECT_EQ(f.bottom.max, 12);
    EXPECT_EQ(f.bottom.increment, 1);
    EXPECT_EQ(f.bottom.minorTicks, 4);
    EXPECT_THAT(series(f, 0, kLeftCurrent).x, Pointwise(DoubleEq(), {0.0, 700.0 / 60}));

    // A header in hours: the time fields are read in hours.
    fill(0, {{5, 0, 3.9}, {5, 12, 3.8}}, "h");
    f = figure();
    EXPECT_EQ(f.bottom.caption, "Время, ч");
    // The limit has to exceed the value, so 12 hours does not fit the row that ends at 12 and
    // takes the next.
    EXPECT_EQ(f.bottom.max, 13);

    // Past the ladder the axis keeps the maximum it had.
    fill(0, {{5, 0, 3.9}, {5, 700, 3.8}}, "d");
    // Stands for the axis of the figure drawn before. 700 days lies beyond the last time limit of
    // 600, so its maximum and increment have to come through unchanged.
    ChartAxis before;
    before.max = 480;
    before.increment = 20;
    before.minorTicks = 3;
    f = rawChartFigure(station, before, cache);
    EXPECT_EQ(f.bottom.caption, "Время, сут");
    EXPECT_EQ(f.bottom.max, 480);
    EXPECT_EQ(f.bottom.increment, 20);
}

TEST_F(RawChartTest, PointLimitTakesTheFirstAndThenEveryKthLine) {
    std::vector<RawPoint> points;
    for (int k = 0; k < 1600; ++k) points.push_back({5, k * 0.25, 3.0 + k / 10000.0});
    fill(0, points);
    station.rawChart.dataChoice = 4;  // "500 точек"
    const RawChartFigure f = figure();
    const ChartSeries& s = series(f, 0, kLeftCurrent);
    ASSERT_THAT(s.x, SizeIs(400));
    EXPECT_EQ(s.x[0], 0);
    EXPECT_EQ(s.x[1], 1);  // line 4
    EXPECT_EQ(s.x.back(), 399);
    station.rawChart.dataChoice = 0;  // "Все точки"
    EXPECT_THAT(series(figure(), 0, kLeftCurrent).x, SizeIs(1600));
}

TEST_F(RawChartTest, SeriesTakeTheGroupColoursMarkersAndScales) {
    station.rawChart.rows[3].source = kChannel1;
    station.rawChart.rows[3].colours[0] = bgr(1, 2, 3);  // U
    station.rawChart.rows[3].colours[1] = bgr(4, 5, 6);  // I
    station.rawChart.pointStyles[3] = 2;
    station.rawChart.scaleTexts[0] = "4.5";  // U: swapped
    station.rawChart.scaleTexts[1] = "2.5";
    // Puts ESR on the left and U on the right, so the right curve has to take the colour and the
    // scale of U although U is the first quantity of the row.
    station.rawChart.parameter = 5;  // ESR(t), U(t)
    station.rawChart.scaleTexts[8] = "";  // ESR minimum: empty counts as 0
    station.rawChart.scaleTexts[9] = "0.2";
    fill(0, {{5, 1, 3.9, -100, 0.01}});
    const RawChartFigure f = figure();
    EXPECT_EQ(series(f, 3, kRightCurrent).style.colour, bgr(1, 2, 3));
    // The marker is the chosen point style less one: 2 gives 1, and group 0, where no style was
    // set, gives -1.
    EXPECT_EQ(series(f, 3, kRightCurrent).style.marker, 1);
    EXPECT_EQ(series(f, 3, kLeftPrevious).style.colour, bgr(255, 127, 0));  // ESR default
    EXPECT_EQ(series(f, 0, kLeftCurrent).style.marker, -1);
    EXPECT_EQ(f.right.min, 2.5);
    EXPECT_EQ(f.right.max, 4.5);
    // A scale typed by hand is divided into twelve: (4.5 - 2.5) / 12.
    EXPECT_DOUBLE_EQ(f.right.increment, 2.0 / 12);
    EXPECT_EQ(f.left.min, 1e-12);  // ESR against time starts just above 0
    EXPECT_EQ(f.left.max, 0.2);
}

TEST_F(RawChartTest, KeptLinesFollowAViewThatGrowsOrIsReplaced) {
    // Draws the same station once with the cache kept so far and once with an empty one. All
    // curves must agree, so lines left over from an earlier view would show up here.
    const auto sameAsFresh = [&](const char* what) {
        RawLineCache fresh;
        const RawChartFigure kept = figure();
        const RawChartFigure read = rawChartFigure(station, ChartAxis{}, fresh);
        for (int s = 0; s < kRawChartSeries; ++s) {
            EXPECT_EQ(kept.series[static_cast<std::size_t>(s)].x,
                      read.series[static_cast<std::size_t>(s)].x) << what << s;
            EXPECT_EQ(kept.series[static_cast<std::size_t>(s)].y,
                      read.series[static_cast<std::size_t>(s)].y) << what << s;
        }
    };
    fill(0, {{5, 10, 3.9}, {5, 20, 3.8}});
    sameAsFresh("first");
    station.views.raw[0].lines.push_back(rawLine({5, 30, 3.7}));
    sameAsFresh("grown");
    EXPECT_THAT(series(figure(), 0, kLeftCurrent).y, ElementsAre(3.9, 3.8, 3.7));
    // The view has as many lines as before, so their number alone cannot tell that they were
    // replaced.
    fill(0, {{5, 10, 2.9}, {5, 20, 2.8}, {5, 30, 2.7}});  // another file, as long
    sameAsFresh("replaced");
    // The points are ones the cache has already read; what differs is the header, so a changed
    // unit has to make them be read again.
    fill(0, {{5, 10, 2.9}, {5, 20, 2.8}}, "m");  // the same lines in minutes
    sameAsFresh("other unit");
    EXPECT_THAT(series(figure(), 0, kLeftCurrent).x, ElementsAre(10, 20));  // minutes
}

TEST(ChartScales, FieldsThatDoNotReadOrLieOutsideCountAsZeroAndAreMarked) {
    std::array<std::string, 14> texts;
    texts.fill("1");
    texts[0] = "";
    texts[1] = "abc";
    texts[2] = "5";
    texts[3] = "-3";  // swapped
    texts[4] = " 2.5 ";
    texts[5] = "1e3";
    texts[6] = "10000000";  // above 9999999
    texts[7] = "-999999";
    texts[8] = "4,5";
    // Both ends are allowed: -999999 in field 7 is accepted, while 10000000 in field 6 is one
    // above the highest value.
    const ScaleLimits limits{-999999, 9999999};
    const ChartScales s = readChartScales(texts, {limits, limits, limits, limits, limits,
                                                  limits, limits});
    // The marks stay with the fields as typed, even where the pair is put in order. Field 6 is
    // marked and counts as 0, which then becomes the maximum of pair 3 because -999999 is smaller.
    // An empty field is marked as well, and so is "4,5" with its comma.
    EXPECT_THAT(s.bad, ElementsAre(true, true, false, false, false, false, true, false, true,
                                   false, false, false, false, false));
    EXPECT_EQ(s.pairs[0].min, 0);
    EXPECT_EQ(s.pairs[0].max, 0);
    EXPECT_EQ(s.pairs[1].min, -3);
    EXPECT_EQ(s.pairs[1].max, 5);
    // Blanks around a number do not matter, and "1e3" is read as 1000.
    EXPECT_EQ(s.pairs[2].min, 2.5);
    EXPECT_EQ(s.pairs[2].max, 1000);
    EXPECT_EQ(s.pairs[3].min, -999999);
    EXPECT_EQ(s.pairs[3].max, 0);
}

TEST(ChartLadders, RowsAreTheFirstWhoseLimitExceedsTheValue) {
    const struct {
        double x;
        double max, increment;
        int minorTicks;
    } timeRows[] = {
        {0, 10, 0.5, 3},     {10, 11, 1, 4},    {11.67, 12, 1, 4}, {19.5, 20, 1, 3},
        {20, 22, 1, 3},      {36, 38, 2, 3},    {72, 75, 5, 3},    {235, 240, 10, 3},
        {599.9, 600, 50, 4},
    };
    // A value equal to a limit belongs to the next row: 10 gives 11 and 20 gives 22.
    for (const auto& r : timeRows) {
        const auto row = timeLadder(r.x);
        ASSERT_TRUE(row) << r.x;
        EXPECT_EQ(row->max, r.max) << r.x;
        EXPECT_EQ(row->increment, r.increment) << r.x;
        EXPECT_EQ(row->minorTicks, r.minorTicks) << r.x;
    }
    // The last time row ends at 600 and does not include it, so there is no row and the caller has
    // to cope with an empty result.
    EXPECT_FALSE(timeLadder(600));

    const struct {
        double x;
        double max, increment;
        int minorTicks;
    } cycleRows[] = {
        {0, 10, 1, 0},           {37, 38, 2, 1},           {100, 110, 10, 4},
        {2350, 2400, 100, 4},    {110000, 120000, 20000, 9}, {460000, 500000, 100000, 9},
        {3e6, 3.5e6, 5e5, 9},    {1.9e9, 2e9, 2e8, 9},     {5e9, 2e9, 2e8, 9},
    };
    for (const auto& r : cycleRows) {
        // Unlike the time ladder this one has an answer for values past its end as well: 5e9 gets
        // the last row, whose maximum is 2e9.
        const LadderRow row = cycleLadder(r.x);
        EXPECT_DOUBLE_EQ(row.max, r.max) << r.x;
        EXPECT_DOUBLE_EQ(row.increment, r.increment) << r.x;
        EXPECT_EQ(row.minorTicks, r.minorTicks) << r.x;
    }
}

}  // namespace
}  // namespace vez::testing
