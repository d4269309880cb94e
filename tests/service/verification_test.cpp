// The automatic verification walked against a scripted bench, one simulated second a tick.

#include "service/verification.h"

#include <gtest/gtest.h>

#include <regex>

#include "scripted_bench.h"
#include "service/service_run.h"

namespace vez::testing {
namespace {

// GoogleTest builds a new fixture for each test, so no bench state carries over from one run to
// the next. Tests steer the bench through its hooks: `drive` maps a mode to a value, `after`
// overwrites what the station has read.
class VerificationTest : public ::testing::Test {
protected:
    VerificationTest() {
        // Every current point at a milliampere: the points have no window.
        bench.drive = [](int mode) { return mode >= 153 && mode <= 183 ? 0.001 : 0.0; };
    }
    // Channels are numbered from 1 here and from 0 in the station, so start({2}) sets channels[1].
    // Flags are only set, not cleared, which lets a test start a second run with the same
    // selection.
    void start(std::initializer_list<int> channels) {
        for (int c : channels) bench.s.service.channels[static_cast<std::size_t>(c - 1)] = true;
        startService(bench.s, "15.12.2026 10:00:00");
    }
    ScriptedBench bench;
};

TEST_F(VerificationTest, TwoChannelsWithTheRunSummaryOverBoth) {
    bench.relativeError = {0.0002, -0.0004};  // verification never corrects them
    bench.drive = [](int) { return 0.0; };    // the voltages' errors are the largest
    start({1, 2});
    bench.untilClosed();
    EXPECT_EQ(bench.messages(),
              std::vector<std::string>{"  Поверка выбранных каналов заверешена!"});
    const auto& r = bench.report();
    EXPECT_EQ(r[1], "ПОВЕРКА");
    EXPECT_EQ(r[3], "*** КАНАЛ №1 *****************************");
    ASSERT_GE(r.size(), 3u);
    // The last three lines are the run summary: the rule, the overall maximum and the largest
    // mean. They are addressed from the end because the sample lines before them are many.
    EXPECT_EQ(r[r.size() - 3], "                            =====     =====");
    // Channel 2 reads 0.04 % off at every point: the largest over both channels.
    const double largest = 4.5 * 0.0004 * 100 / 5;
    const std::string overall = "Абсолютн. максимум ошибки: ";
    ASSERT_EQ(r[r.size() - 2].rfind(overall, 0), 0u);
    // The 4.5 V point is off by 4.5 * 0.0004 = 0.0018 V, which is 0.036 % of 5 V; channel 1, with
    // half the relative error, stays at 0.018 %. The report prints five decimals, so six
    // characters such as ".03600" hold the number.
    EXPECT_NEAR(std::stod(r[r.size() - 2].substr(overall.size(), 6)), largest, 1e-5);
    EXPECT_EQ(r[r.size() - 1].rfind("   Максим. средняя ошибка: ", 0), 0u);

    // regex_match must cover the whole line, so the column widths are checked along with the
    // count, and headings do not match.
    const std::regex voltageSample("  [ 0-9.-]{7}  [ 0-9.-]{7} [ 0-9.]{6}");
    const std::regex currentSample(
        " [ 0-9.]{7} [ 0-9.-]{7} [ 0-9.-]{7}   [ 0-9.]{6}    [ 0-9.]{6}");
    int voltage = 0, current = 0, closed = 0;
    for (const std::string& line : r) {
        voltage += std::regex_match(line, voltageSample);
        current += std::regex_match(line, currentSample);
        closed += line.rfind("   Ошибка средняя: ", 0) == 0 ||
                  line.rfind("           Ошибка средняя: ", 0) == 0;
    }
    EXPECT_EQ(voltage, 2 * 10 * 5) << "five samples a point";
    EXPECT_EQ(current, 2 * 24 * 5);
    // Each channel closes 10 voltage and 24 current points with one mean line each; the two
    // indents searched for above belong to the two kinds of point.
    EXPECT_EQ(closed, 2 * 34);
    EXPECT_NE(std::find(r.begin(), r.end(), "Канал №1 поверен!"), r.end());
    EXPECT_NE(std::find(r.begin(), r.end(), "*** КАНАЛ №2 *****************************"), r.end());
}

TEST_F(VerificationTest, ACurrentPointSamplesAndClosesWithMeansAndMaxima) {
    bench.after = [](Station& s) {
        if (s.channels[0].mode != 153) return;
        s.meter.reading = 2.5010;
        s.channels[0].current = 2.4990;
    };
    start({1});
    for (int k = 0; k < 400 && bench.channel(1).mode != 153; ++k) bench.second();
    ASSERT_EQ(bench.channel(1).mode, 153);
    // `r` refers to the live report and sees the lines added by the seconds run below.
    const auto& r = bench.report();
    EXPECT_EQ(r[r.size() - 2], "Ток 2500мА.");
    EXPECT_EQ(r.back(), " Iзд.,мА Обр.,мА Изм.,мА Ош.изм.% Ош.вспр.%");
    const std::size_t before = r.size();
    bench.seconds(7);  // the point's 8th second
    // Five samples, three closing lines (rule, mean, maximum) and the two heading lines of the
    // next point.
    ASSERT_EQ(r.size(), before + 5 + 3 + 2);
    for (std::size_t k = before; k < before + 5; ++k) {
        // The reference and the measured current differ by 2 mA, 0.08 % of 2500 mA; each is 1 mA
        // from the set value, 0.04 %. Identical samples make the mean equal the maximum.
        EXPECT_EQ(r[k], " 2500.00 2501.00 2499.00   .08000    .04000");
    }
    EXPECT_EQ(r[before + 5], "                            -----     -----");
    EXPECT_EQ(r[before + 6], "           Ошибка средняя: .08000    .04000");
    EXPECT_EQ(r[before + 7], "           Ошибка максим.: .08000    .04000");
    EXPECT_EQ(r[before + 8], "Ток 1200мА.");
    EXPECT_EQ(bench.s.requests.serviceCode, 154);
}

TEST_F(VerificationTest, AVoltagePointOutsideItsWindowEndsTheRunAfterAMinute) {
    bench.after = [](Station& s) {
        if (s.channels[0].mode == 142) s.meter.reading = 3.2;
    };
    start({1});
    for (int k = 0; k < 100 && bench.channel(1).mode != 142; ++k) bench.second();
    // Taken once the point has begun, so its heading is already counted and a single sample line
    // would show as growth.
    const std::size_t before = bench.report().size();
    bench.seconds(60);
    EXPECT_EQ(bench.report().size(), before);
    EXPECT_EQ(bench.messages(),
              std::vector<std::string>{
                  "  Превышено максимальное время шага автоповерки. Поверка прервана!"});
}

TEST_F(VerificationTest, AbortedAndStartedAgainTheRunFiguresStartFromZero) {
    bench.relativeError[0] = 0.001;
    start({1});
    // Runs only until the first error is recorded; the bound of 100 seconds keeps a run that
    // records none from looping for ever.
    for (int k = 0; k < 100 && bench.s.serviceRun.errors.overallErrorMax == 0; ++k) bench.second();
    EXPECT_GT(bench.s.serviceRun.errors.overallErrorMax, 0);
    abortService(bench.s);
    bench.seconds(2);
    ASSERT_TRUE(startAllowed(bench.s));
    startService(bench.s, "");
    // Checked before another second passes, so the zeros come from startService itself and not
    // from a new sample.
    EXPECT_EQ(bench.s.serviceRun.errors.overallErrorMax, 0);
    EXPECT_EQ(bench.s.serviceRun.errors.meanErrorMax, 0);
}

TEST_F(VerificationTest, TheProgressLabels) {
    start({1});
    for (int k = 0; k < 400 && bench.channel(1).mode != 170; ++k) bench.second();
    const auto v = progressView(bench.s, verificationProcedure());
    ASSERT_TRUE(v);
    ASSERT_EQ(v->lines.size(), 44u);
    EXPECT_EQ(v->lines[6].name, "Label_VrfUNPrp");
    EXPECT_EQ(v->lines[8].text.rfind("+ Поверка нарпяжения -1.0В", 0), 0u);
    EXPECT_EQ(v->lines[28].name, "Label_VrfI5Prp");
    EXPECT_EQ(v->lines[28].text.rfind("+ Поверка тока диапазон 5мА подготовка", 0), 0u);
    EXPECT_EQ(v->lines[30].name, "Label_VrfI2p5");
    // The view is taken inside this step: entries before it start with "+", while the last one,
    // still ahead, starts with "-".
    EXPECT_TRUE(v->lines[30].current);
    EXPECT_EQ(v->lines[43].text.rfind("-  Поверка тока 10мкА ", 0), 0u);
}

}  // namespace
}  // namespace vez::testing
