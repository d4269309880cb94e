// The automatic calibration walked against a scripted bench, one simulated second a tick.

#include "service/calibration.h"

#include <gtest/gtest.h>

#include <regex>

#include "scripted_bench.h"
#include "service/service_run.h"

namespace vez::testing {
namespace {

// In amperes, one entry per current range. The order matters: calibrationCurrent takes the index
// from the mode number.
constexpr std::array<double, 8> kFullScale = {2.5, 0.5, 0.1, 0.02, 0.005, 0.001, 0.0002, 0.00005};

// Level H at full scale, level L at a twentieth of it.
double calibrationCurrent(int mode) {
    // The current modes run from 88 to 135, six to each of the eight ranges; outside them a
    // channel drives nothing.
    if (mode < 88 || mode > 135) return 0;
    const int r = (mode - 88) / 6;
    // Within a range the first three modes are level H and the last three level L. Mode 89 gives r
    // = 0 and offset 1, so 2.5 A; mode 92 gives r = 0 and offset 4, so 0.125 A; mode 135 gives r =
    // 7 and offset 5, so 2.5 µA.
    return kFullScale[static_cast<std::size_t>(r)] * ((mode - 88) % 6 < 3 ? 1 : 0.05);
}

// Holds a bench already set to automatic calibration. Tests that need several runs build their own
// ScriptedBench instead and repeat the parts of this setup they depend on.
class CalibrationTest : public ::testing::Test {
protected:
    CalibrationTest() {
        bench.drive = calibrationCurrent;
        bench.s.serviceRun.calibrationChosen = true;
        // Channel 1 reads 0.1 % high and channel 2 0.08 % low, both outside the 0.02 % and 0.05 %
        // tolerances. A channel can pass only after a one-shot has made the bench zero its error.
        bench.relativeError = {0.001, -0.0008};
    }
    // Channels are numbered from 1 here and stored from 0. A failed ASSERT_TRUE leaves only this
    // helper, so the calling test goes on without a run.
    void start(std::initializer_list<int> channels) {
        for (int c : channels) bench.s.service.channels[static_cast<std::size_t>(c - 1)] = true;
        ASSERT_TRUE(startAllowed(bench.s));
        startService(bench.s, "15.12.2026 10:00:00");
    }
    // Seconds until the channel under service reports `mode`.
    void untilMode(int mode) {
        // The mode is looked at before each second, so no time passes if it is already there. The
        // limit of 2000 keeps a stuck run from hanging the test, and the assertion below tells the
        // two endings apart.
        for (int k = 0; k < 2000 && bench.channel(1).mode != mode; ++k) bench.second();
        ASSERT_EQ(bench.channel(1).mode, mode);
    }
    ScriptedBench bench;
};

TEST_F(CalibrationTest, TwoChannelsAreCalibratedStepByStepWithEveryReportLineInItsShape) {
    start({1, 2});
    const int seconds = bench.untilClosed();
    EXPECT_EQ(bench.messages(),
              std::vector<std::string>{"  Калибровка выбранных каналов успешно заверешена!"});
    EXPECT_FALSE(bench.s.serviceRun.autoCalibration);
    // Each sensor mode takes at least 8 s and each setter mode 9 s.
    EXPECT_GT(seconds, 2 * (4 * 8 + 8 * 2 * (8 + 9)));
    EXPECT_EQ(bench.s.switchSelection.channel, 0);
    EXPECT_EQ(bench.s.switchSelection.meter, 0);
    // A run that goes through all its channels leaves the number one past the analyzer's count: 3
    // for two channels.
    EXPECT_EQ(bench.s.requests.serviceChannel, 3);

    const auto& r = bench.report();
    ASSERT_GE(r.size(), 6u);
    EXPECT_EQ(r[0], "АНАЛИЗАТОР DUR-08 IP127.0.0.1");
    EXPECT_EQ(r[1], "КАЛИБРОВКА");
    EXPECT_EQ(r[2], "Калибровка   датчиков до 0.02%.");
    EXPECT_EQ(r[3], "Калибровка задатчиков до 0.05%.");
    EXPECT_EQ(r[4], "15.12.2026 10:00:00");
    EXPECT_EQ(r[5], "*** КАНАЛ №1 *****************************");
    // A sample line is two seven-character fields, each after two spaces, then a six-character
    // error after one space, as in "  5.00040  5.00010 .00600".
    const std::regex number7("[ 0-9.-]{7}"), sample("  [ 0-9.-]{7}  [ 0-9.-]{7} [ 0-9.]{6}");
    const std::regex heading(
        "Напряжение на клемме \\([+-]\\)\\. Уровень [HL]\\.|"
        "(Датчик|Задатчик) тока (2500|500|100|20|5|1)мА\\. Уровень [HL]\\.|"
        "(Датчик|Задатчик) тока (200|50)мкА\\. Уровень [HL]\\.");
    int headings = 0, samples = 0;
    for (std::size_t k = 6; k < r.size(); ++k) {
        const std::string& line = r[k];
        if (std::regex_match(line, heading)) {
            ++headings;
            EXPECT_TRUE(r[k + 1] == "  Uобр.,В  Uизм.,В  Ош.,%" ||
                        r[k + 1] == " Iобр.,мA Iизм.,мA  Ош.,%")
                << r[k + 1];
            // The column titles belong to the heading and were checked with it. Stepping over them
            // keeps them out of the last branch, which would refuse them.
            ++k;
        } else if (std::regex_match(line, sample)) {
            ++samples;
        } else {
            EXPECT_TRUE(line == "Канал №1 откалиброван!" || line == "Канал №2 откалиброван!" ||
                        line == "*** КАНАЛ №2 *****************************")
                << line;
        }
    }
    // Per channel there are 4 voltage headings, two terminals at two levels, and 8 ranges with
    // sensor and setter at two levels each, 32 more. Two channels make 72.
    EXPECT_EQ(headings, 2 * (4 + 8 * 4));
    EXPECT_EQ(r.back(), "Канал №2 откалиброван!");
    // Four samples before a sensor mode may end, five for a setter mode.
    EXPECT_GE(samples, 2 * (4 * 5 + 8 * 2 * (5 + 6)));
}

TEST_F(CalibrationTest, ASensorWithinToleranceGetsTheReferenceUntilItsEighthSecond) {
    bench.after = [](Station& s) {
        // Only mode 81 gets these readings. In the other modes the bench's own stay, so the run
        // can reach this step by itself.
        if (s.channels[0].mode != 81) return;
        s.meter.reading = 5.0004;
        // The channel is 0.0003 V below the meter at 5 V, which is 0.006 %: inside the 0.02 %
        // tolerance from the first sample. What holds the step open is therefore its minimum time.
        s.channels[0].voltage = 5.0001;
    };
    start({1});
    untilMode(81);
    const std::size_t before = bench.report().size();
    // Emptied so that the counts below belong to this step alone.
    bench.oneShots.clear();
    // The tick that first sees mode 81 already counts as second 1. Two more reach second 3, still
    // without a sample, and the four after that take samples in seconds 4 to 7.
    ASSERT_EQ(bench.s.serviceRun.stepSeconds, 1);
    bench.seconds(2);
    EXPECT_EQ(bench.report().size(), before) << "nothing before the fourth second";
    bench.seconds(4);
    EXPECT_EQ(bench.report().size(), before + 4);
    EXPECT_EQ(bench.report().back(), "  5.00040  5.00010 .00600");
    EXPECT_EQ(bench.oneShots, (std::vector<std::uint16_t>{4000, 4000, 4000}))
        << "the fourth one-shot is sent at the next answer";
    EXPECT_EQ(bench.s.requests.serviceCode, 81);
    // Second 8 adds the fifth sample, collects the one-shot asked for in second 7 and asks for
    // mode 82. The channel itself reports 82 only after the next answer.
    bench.second();
    EXPECT_EQ(bench.report().size(), before + 5);
    EXPECT_EQ(bench.s.requests.serviceCode, 82);
    EXPECT_EQ(bench.oneShots.size(), 4u);
}

TEST_F(CalibrationTest, AnErrorThatNeverFallsTimesOutAfterSixtySeconds) {
    bench.after = [](Station& s) {
        // 0.0015 V at about 5 V is 0.03 %, above the 0.02 % allowed. It is added after the bench
        // has computed its readings, so a one-shot that zeroes relativeError cannot remove it.
        if (s.channels[0].mode == 81) s.channels[0].voltage = s.meter.reading + 0.0015;
    };
    start({1});
    untilMode(81);
    const std::size_t before = bench.report().size();
    // From second 1 these lead to second 59. Samples in seconds 4 to 59 make the 56 lines, and the
    // next second is the sixtieth, which ends the run.
    bench.seconds(58);
    EXPECT_TRUE(bench.messages().empty());
    EXPECT_EQ(bench.report().size(), before + 56) << "one line a second from the fourth";
    bench.second();
    EXPECT_EQ(bench.messages(),
              std::vector<std::string>{"  Превышено максимальное время шага автокалибровки. "
                                       "Калибровка прервана!"});
    EXPECT_FALSE(bench.s.serviceRun.open());
    EXPECT_EQ(bench.s.switchSelection.channel, 0);
    // Read before another second passes, because the bench resets stopRepeats in its next answer.
    EXPECT_EQ(bench.channel(1).stopRepeats, 50);
}

TEST_F(CalibrationTest, TheReferenceWindowIsOpen) {
    for (double ref : {4.95, 5.05}) {
        ScriptedBench b;
        b.s.serviceRun.calibrationChosen = true;
        b.after = [ref](Station& s) {
            // Meter and channel agree exactly, so the error is zero and only the reference itself
            // can hold the step back. At 4.95 and 5.05, the very ends of the window, no sample may
            // be taken.
            if (s.channels[0].mode == 81) s.meter.reading = s.channels[0].voltage = ref;
        };
        b.s.service.channels[0] = true;
        startService(b.s, "");
        for (int k = 0; k < 100 && b.channel(1).mode != 81; ++k) b.second();
        const std::size_t before = b.report().size();
        b.seconds(20);
        EXPECT_EQ(b.report().size(), before) << ref;
        EXPECT_EQ(b.s.requests.serviceCode, 81) << ref;
    }
}

TEST_F(CalibrationTest, TheCurrentReferenceGoesInFourThousandthsOfTheFullScale) {
    // The reference is cut, not rounded, to whole steps of 2.5 A / 4000: 2.5004 A is 4000.64 steps
    // and goes out as 4000, 2.49999 A is 3999.98 and goes out as 3999.
    for (const auto& [ref, value] : {std::pair{2.5004, 4000}, std::pair{2.49999, 3999}}) {
        ScriptedBench b;
        b.drive = calibrationCurrent;
        b.relativeError[0] = 0.01;  // never accepted: every sample sends the reference
        b.s.serviceRun.calibrationChosen = true;
        b.after = [ref](Station& s) {
            if (s.channels[0].mode != 89) return;
            s.meter.reading = ref;
            // About 4 % below the reference, and written after the bench's own reading, so the
            // error stays even when a one-shot has zeroed relativeError.
            s.channels[0].current = 2.4;
        };
        b.s.service.channels[0] = true;
        startService(b.s, "");
        for (int k = 0; k < 300 && b.channel(1).mode != 89; ++k) b.second();
        b.oneShots.clear();
        b.seconds(6);
        ASSERT_FALSE(b.oneShots.empty());
        EXPECT_EQ(b.oneShots.back(), value) << ref;
    }
}

TEST_F(CalibrationTest, TheCoarseSetterToleranceAcceptsHalfAPercent) {
    for (bool coarse : {true, false}) {
        ScriptedBench b;
        b.drive = calibrationCurrent;
        b.s.serviceRun.calibrationChosen = true;
        b.s.serviceRun.coarseSetters = coarse;
        b.after = [](Station& s) {
            // Half a percent lies between the two setter tolerances, 0.05 % and the coarse 1.00 %,
            // so the flag alone decides whether the step passes.
            if (s.channels[0].mode == 90) s.channels[0].current = s.meter.reading * 1.005;
        };
        b.s.service.channels[0] = true;
        startService(b.s, "");
        for (int k = 0; k < 300 && b.channel(1).mode != 90; ++k) b.second();
        ASSERT_EQ(b.channel(1).mode, 90);
        b.seconds(7);
        EXPECT_EQ(b.s.requests.serviceCode, 90);
        b.second();
        EXPECT_EQ(b.s.requests.serviceCode, coarse ? 91 : 90) << "accepted after the ninth second";
        // This goes well past the 60 seconds a step may take. The fine run, still in mode 90, has
        // timed out and closed, while the coarse one has moved on and is still open.
        b.seconds(60);
        EXPECT_EQ(b.s.serviceRun.open(), coarse);
    }
}

TEST_F(CalibrationTest, TheProgressFollowsTheReportedMode) {
    start({1});
    untilMode(83);
    const auto v = progressView(bench.s, calibrationProcedure());
    ASSERT_TRUE(v);
    ASSERT_EQ(v->lines.size(), 56u);
    EXPECT_EQ(v->channel, "Канал: 1");
    EXPECT_EQ(v->lines[0].name, "Label_ClUPHPrp");
    EXPECT_EQ(v->lines[2].text.rfind("+ Датчик UP уровень L подготовка", 0), 0u);
    EXPECT_EQ(v->lines[3].text.rfind("> Датчик UP уровень L калибровка", 0), 0u);
    EXPECT_TRUE(v->lines[3].current);
    EXPECT_EQ(v->lines[55].name, "Label_ClI005LSt");
    EXPECT_EQ(v->lines[55].text, "-  Задатчик тока 50мкА уровень L калибровка ");
    EXPECT_EQ(v->lines[49].name, "Label_ClI02LSt");
    // Padded to the longest text.
    EXPECT_EQ(v->lines[0].text,
              "+ " + std::string("Датчик UP уровень H подготовка") + std::string(41 - 30, ' '))
        << "the longest text has 41 characters";

    // Past 135, the mode of the last line, no line is marked as current or done.
    bench.channel(1).mode = 140;
    const auto above = progressView(bench.s, calibrationProcedure());
    for (const ProgressLine& l : above->lines) {
        EXPECT_EQ(l.text.rfind("-  ", 0), 0u) << l.name;
    }
    // With no channel under service there is no view at all, rather than a view with empty lines.
    bench.s.requests.serviceChannel = 0;
    EXPECT_FALSE(progressView(bench.s, calibrationProcedure()))
        << "the labels keep their last picture";
}

}  // namespace
}  // namespace vez::testing
