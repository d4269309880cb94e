/*
 * Feeds measured points to a station one at a time and checks what each does to the RAW view, the
 * part files, the step's charge and the acknowledged frame number. A test that expects lines calls
 * chooseAndStart first, because without a result file a point is only acknowledged. The arguments
 * of feed are cycle, step, mode, time, voltage, current and ESR, with the current in amperes while
 * the lines hold milliamperes. The lines of the running cycle follow the header in view 0, and
 * those of the cycle before are in view 16.
 */
#include "recording/point_processing.h"

#include <gmock/gmock.h>

#include <cmath>

#include "core/settings_file.h"
#include "recording/raw_columns.h"
#include "recording_fixture.h"

namespace vez::testing {
namespace {

using ::testing::ElementsAre;

constexpr std::size_t kHeaderLines = 9;  // of the fixture's program

class PointProcessingTest : public RecordingTest {};

TEST_F(PointProcessingTest, WithoutResultFileOnlyAcknowledges) {
    station.device.decodingFrameNumber = 17;
    feed(1, 0, 11, 1.0, 3.9, -1.0);
    EXPECT_EQ(station.device.ackFrameNumber, 17);
    EXPECT_TRUE(rawView().empty());
}

TEST_F(PointProcessingTest, RawLineColumns) {
    chooseAndStart();
    // The first point counts from time 0: 0.5 mA for 10 s is 0.0013889 mAh. The second adds the
    // mean of 0.5 and -0.25 mA over 1 s, 0.0000347, which makes 0.0014236. In the third, step 120
    // is held at 99 and mode 190 has no name.
    const struct {
        std::uint32_t cycle;
        std::uint8_t step, mode;
        double time, u, i, esr;
        std::string_view line;
    } cases[] = {
        {1, 0, 11, 10, 12.34567, 0.0005, 0.012346,
         "      1  1DCC 10.00000 12.346 .500000 .01235 .0013889 .0171468"},
        // Charge and energy go on from the previous line as written.
        {1, 0, 11, 11, -0.0004, -0.00025, 0,
         "      1  1DCC 11.00000 0.0000 -.25000 .00000 .0014236 .0180041"},
        {1, 120, 190, 0.5, 1, 0, 0,
         "      1 99??? 0.500000 1.0000 .000000 .00000 .0000000 .0000000"},
    };
    for (const auto& c : cases) {
        feed(c.cycle, c.step, c.mode, c.time, c.u, c.i, c.esr);
        EXPECT_EQ(rawView().back(), c.line);
    }
}

TEST_F(PointProcessingTest, CurrentOfEsrStepsIsScaledByTheDutyFactor) {
    step(0).esrPeriodCode = 1;    // 0.99 s
    step(0).esrDurationCode = 0;  // 0.0008 s
    step(1).esrPeriodCode = 1;    // a rest step is not scaled
    chooseAndStart();
    feed(1, 0, 11, 1, 3.9, -1.0);
    feed(1, 1, 23, 1, 3.9, -1.0);
    // The duty factor is 1 - 0.0008 / 0.99 = 0.99919, so -1000 mA is written as -999.19.
    EXPECT_EQ(readNumber(rawView()[kHeaderLines], kCurrentColumn), -999.19);
    EXPECT_EQ(readNumber(rawView().back(), kCurrentColumn), -1000);
}

TEST_F(PointProcessingTest, RepeatedPointsChangeOnlyTheAcknowledgement) {
    chooseAndStart();
    station.device.decodingFrameNumber = 5;
    feed(1, 0, 11, 1, 3.9, -1.0);
    const LineList before = rawView();
    station.device.decodingFrameNumber = 6;
    feed(1, 0, 11, 1, 3.9, -1.0);
    EXPECT_EQ(rawView(), before);
    EXPECT_EQ(station.device.ackFrameNumber, 6);
}

TEST_F(PointProcessingTest, AFrameSentAgainAfterARestartIsNotTakenTwice) {
    chooseAndStart();
    // A small current (a low range) that 18 fixed decimals do not keep exactly.
    const double current = -1.23456789012345e-5;
    feed(1, 0, 11, 1, 3.912345678901, current, 0.0123456789);
    const LineList before = rawView();
    const double charge = station.recording[0].stepCharge;
    // The ring comes back from the settings file, as after a restart.
    ASSERT_TRUE(applySettingsLines(station, settingsLines(station)));
    // The point has to be recognised from the ring that was read back, small current included;
    // otherwise it would be written and counted a second time.
    feed(1, 0, 11, 1, 3.912345678901, current, 0.0123456789);
    EXPECT_EQ(rawView(), before);
    // Counted once; the settings file keeps the charge to 18 decimals only.
    EXPECT_NEAR(station.recording[0].stepCharge, charge, 1e-9 * std::abs(charge));
}

TEST_F(PointProcessingTest, OutOfSequenceCycleIsDroppedAndNotAcknowledged) {
    chooseAndStart();
    station.device.decodingFrameNumber = 1;
    feed(1, 0, 11, 1, 3.9, -1.0);
    station.device.decodingFrameNumber = 2;
    // A jump from cycle 1 to 3 is not believed at its first point: no line is written and frame 2
    // stays unacknowledged.
    feed(3, 0, 11, 1, 3.8, -1.0);
    EXPECT_EQ(station.device.ackFrameNumber, 1);
    EXPECT_EQ(readInteger(rawView().back(), kCycleColumn), 1);
    // The next point of that cycle is taken: the filter already holds it.
    feed(3, 0, 11, 2, 3.8, -1.0);
    EXPECT_EQ(station.device.ackFrameNumber, 2);
    EXPECT_EQ(readInteger(rawView().back(), kCycleColumn), 3);
}

TEST_F(PointProcessingTest, StepChangeSeparatesStepsAndRestartsTheirCharge) {
    chooseAndStart();
    feed(1, 0, 11, 0, 3.9, -1.0);
    feed(1, 0, 11, 3600, 3.5, -1.0);
    // 1000 mA over 3600 s is 1000 mAh, negative while discharging. The energy takes the mean of
    // 3.9 and 3.5 V: 3.7 V times 1000 mAh.
    EXPECT_EQ(readNumber(rawView().back(), kChargeColumn), -1000);
    EXPECT_EQ(readNumber(rawView().back(), kEnergyColumn), -3700);
    feed(1, 1, 23, 60, 3.7, 0.0);
    // Two points of the first step, an empty separator line and one point of the second.
    ASSERT_EQ(rawView().size(), kHeaderLines + 4);
    EXPECT_EQ(rawView()[kHeaderLines + 2], "");
    // A new step starts from its own values: nothing flows in the rest.
    EXPECT_EQ(readNumber(rawView().back(), kChargeColumn), 0);
    EXPECT_EQ(station.recording[0].stepCharge, 0);
}

TEST_F(PointProcessingTest, PreparationPointsMoveToPartZero) {
    chooseAndStart();
    EXPECT_TRUE(exists("cell-00000001.txt"));
    // The start has already opened part 1. A point of cycle 0 moves the recording to part 0, and
    // the first point of cycle 1 moves it back.
    feed(0, 0, 11, 1, 3.9, -1.0);
    EXPECT_EQ(program().rawFileName, path("cell-00000000.txt"));
    feed(0, 0, 11, 2, 3.9, -1.0);
    feed(1, 1, 23, 1, 3.9, 0);
    EXPECT_EQ(program().rawFileName, path("cell-00000001.txt"));
    const std::string part0 = fileBytes("cell-00000000.txt");
    EXPECT_NE(part0.find("      0  1DCC 2.000000"), std::string::npos);
    EXPECT_EQ(fileBytes("cell-00000001.txt").find("      0  1DCC"), std::string::npos);
}

TEST_F(PointProcessingTest, CycleChangeKeepsTheWholePreviousCycle) {
    chooseAndStart();
    feed(1, 0, 11, 1, 3.9, -1.0);
    feed(1, 0, 11, 2, 3.8, -1.0);
    const LineList cycle1 = rawView();
    station.views.cycleChartReload[0] = false;
    feed(2, 0, 11, 1, 3.9, -1.0);
    // The previous cycle of channel index 0 is kept at index 16, header included, which is why the
    // whole view can be compared.
    EXPECT_EQ(rawView(16), cycle1);
    EXPECT_EQ(station.views.raw[0].shownCycle, 2);
    EXPECT_EQ(station.views.raw[16].shownCycle, 1);
    EXPECT_EQ(rawView().size(), kHeaderLines + 1);
    EXPECT_TRUE(station.views.cycleChartReload[0]);
    EXPECT_EQ(station.views.cycleChartTimerStarts, 1);
}

TEST_F(PointProcessingTest, OnlySavedCyclesGetRawParts) {
    program().saveEvery = 1;  // every 2nd cycle
    station.requests.cycles[0] = 5;
    chooseAndStart();
    for (std::uint32_t cycle = 1; cycle <= 6; ++cycle) {
        feed(cycle, 0, 11, 1, 3.9, -1.0);
        // An unsaved cycle still fills the view.
        EXPECT_EQ(readInteger(rawView().back(), kCycleColumn), static_cast<long>(cycle));
    }
    std::vector<bool> parts;
    for (int cycle = 1; cycle <= 6; ++cycle) {
        parts.push_back(exists("cell-0000000" + std::to_string(cycle) + ".txt"));
    }
    // Cycles 2, 4 and 6 are saved by the every-second rule and 5 because it was requested; part 1
    // is there from the start. Only 3 is left out.
    EXPECT_THAT(parts, ElementsAre(true, true, false, true, true, true));
}

TEST_F(PointProcessingTest, CyclesAboveTheLimitAreWrittenAsTheLimit) {
    chooseAndStart();
    feed(9999999, 0, 11, 1, 3.9, -1.0);
    // 10000000 has one digit more than the seven characters of the cycle column hold.
    feed(10000000, 0, 11, 2, 3.9, -1.0);
    // Same cycle column, so no new cycle and no step separator.
    ASSERT_EQ(rawView().size(), kHeaderLines + 2);
    EXPECT_EQ(columnText(rawView().back(), kCycleColumn), "9999999");
    EXPECT_EQ(columnText(rawView()[kHeaderLines], kCycleColumn), "9999999");
}

TEST(RawPartSuffix, EightDigits) {
    EXPECT_EQ(rawPartSuffix(10), "00000010.txt");
    EXPECT_EQ(rawPartSuffix(0), "00000000.txt");
}

}  // namespace
}  // namespace vez::testing
