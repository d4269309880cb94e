/*
 * Checks how a record frame from the analyzer becomes measured points in physical units. The tests
 * build frames from Record values, call decodeRecordFrame directly, without a socket or scanner,
 * and collect the points that reach the processMeasuredPoint hook. They also cover the frame
 * number kept in the Station, the recordFrameDone hook that follows the last point, and the
 * converters for resistance, current and voltage.
 */
#include <gtest/gtest.h>

#include <vector>

#include "frame_builder.h"
#include "link/decoders.h"
#include "link/frames.h"
#include "link/units.h"

namespace vez {
namespace {

using test::Record;

std::vector<MeasuredPoint> decodeAll(Station& s, const std::vector<std::uint8_t>& f) {
    std::vector<MeasuredPoint> points;
    // The hook holds a reference to the local vector, so it is valid only during this call. Before
    // another decode on the same station the hook must be set again, as decodeAll itself does.
    s.hooks.processMeasuredPoint = [&](Station&, const MeasuredPoint& p) { points.push_back(p); };
    decodeRecordFrame(s, f.data());
    return points;
}

TEST(RecordDecoder, TimeIsTheMantissaShiftedByTheExponent) {
    struct Case { std::uint16_t mantissa; std::uint8_t exponent; double seconds; };
    // One tick is 0.0065536 s: 1000 shifted by 4 is 16000 ticks, or 104.8576 s. The last case no
    // longer fits in 16 bits after the shift.
    for (Case c : {Case{1000, 0, 6.5536}, Case{1000, 4, 104.8576},
                   Case{65535, 15, 65535.0 * 32768 * 0.0065536}}) {
        Record r;
        r.timeMantissa = c.mantissa;
        r.timeExponent = c.exponent;
        Station s;
        auto pts = decodeAll(s, test::recordFrame({r}, 1));
        ASSERT_EQ(pts.size(), 1u);
        EXPECT_NEAR(pts[0].time, c.seconds, 1e-9 * c.seconds) << c.mantissa << "<<" << int(c.exponent);
    }
}

TEST(RecordDecoder, CurrentIsMantissaTimesMultiplierTimesRangeScale) {
    struct Case { std::int16_t mantissa; std::uint8_t multiplier, range; double amperes; };
    // The count is worth 1/12800 A in range 0, so -12800 gives -1 A. In range 1 it is 1.5625e-5 A,
    // so 1000 * 15 counts give 0.234375 A. A multiplier of 0 gives zero current.
    for (Case c : {Case{-12800, 1, 0, -1.0}, Case{-12800, 1, 7, -2e-5}, Case{12345, 0, 0, 0.0},
                   Case{1000, 15, 1, 1000 * 15 * 1.5625e-5}}) {
        Record r;
        r.current = c.mantissa;
        r.multiplier = c.multiplier;
        r.range = c.range;
        Station s;
        auto pts = decodeAll(s, test::recordFrame({r}, 1));
        EXPECT_NEAR(pts.at(0).current, c.amperes, 1e-15) << c.mantissa;
    }
}

TEST(RecordDecoder, ReadsEveryFieldOfEveryRecordInOrder) {
    std::vector<Record> records;
    for (int i = 0; i < 33; ++i) {
        Record r;
        // Values that change with the index expose records that are swapped or read at a wrong
        // offset. The cycle needs all 24 bits.
        r.cycle = 0xABCDEF - i;
        r.step = static_cast<std::uint8_t>(i);
        r.mode = static_cast<std::uint8_t>(100 + i);
        r.channel = static_cast<std::uint8_t>(i % 8);
        r.timeMantissa = static_cast<std::uint16_t>(i);
        r.voltage = static_cast<std::int16_t>(i == 0 ? -32768 : 32767);
        r.resistance = 0x03FF;
        records.push_back(r);
    }
    Station s;
    auto pts = decodeAll(s, test::recordFrame(records, 0x4321));
    ASSERT_EQ(pts.size(), 33u);
    EXPECT_EQ(s.device.decodingFrameNumber, 0x4321);
    for (int i = 0; i < 33; ++i) {
        EXPECT_EQ(pts[i].cycle, 0xABCDEFu - i);
        EXPECT_EQ(pts[i].stepIndex, i);
        EXPECT_EQ(pts[i].mode, 100 + i);
        EXPECT_EQ(pts[i].channel, i % 8);
        EXPECT_DOUBLE_EQ(pts[i].time, i * 0.0065536);
        EXPECT_DOUBLE_EQ(pts[i].esr, 1023 * 7.6294e-6);
    }
    EXPECT_DOUBLE_EQ(pts[0].voltage, -5.12);
    EXPECT_DOUBLE_EQ(pts[1].voltage, 5.11984375);
}

TEST(RecordDecoder, AnEmptyFrameStillSetsTheFrameNumber) {
    Station s;
    EXPECT_TRUE(decodeAll(s, test::recordFrame({}, 77)).empty());
    EXPECT_EQ(s.device.decodingFrameNumber, 77);
}

TEST(RecordDecoder, SaysWhenTheLastPointOfAFrameWasHandedOn) {
    Station s;
    std::vector<std::string> calls;
    s.hooks.processMeasuredPoint = [&](Station&, const MeasuredPoint&) { calls.push_back("point"); };
    s.hooks.recordFrameDone = [&](Station&) { calls.push_back("done"); };
    const auto f = test::recordFrame(std::vector<test::Record>(2), 5);
    decodeRecordFrame(s, f.data());
    EXPECT_EQ(calls, (std::vector<std::string>{"point", "point", "done"}));
}

TEST(RecordDecoder, AnOverfullCountYieldsNoPoints) {
    auto f = test::recordFrame({Record{}}, 9);
    // Byte 1 is the record count. The one real record must not be delivered either: the result is
    // empty, not cut short.
    f[1] = 200;
    Station s;
    EXPECT_TRUE(decodeAll(s, f).empty());
}

TEST(Converters, ResistanceWordAndCurrentRange) {
    struct Case { std::uint16_t word; double ohms; };
    // The low 10 bits are the mantissa in steps of 7.6294e-6 ohm, the upper 6 bits a power of two.
    // 0x0401 is 1 * 2, giving 1.52588e-5 ohm, and 0xFFFF is 1023 * 2^63, too large for integer
    // shifting in 64 bits.
    for (Case c : {Case{0x0000, 0.0}, Case{0x0001, 7.6294e-6}, Case{0x0401, 1.52588e-5},
                   Case{0x03FF, 0.0078048762}, Case{0xFFFF, 1023.0 * 7.6294e-6 * 9.223372036854776e18}}) {
        EXPECT_NEAR(resistanceFromWord(c.word), c.ohms, 1e-12 * (1 + c.ohms)) << std::hex << c.word;
    }
    EXPECT_DOUBLE_EQ(currentFromRange(-12800, 0), -1.0);
    EXPECT_DOUBLE_EQ(currentFromRange(-12800, 7), -2e-5);
    EXPECT_DOUBLE_EQ(voltageFromCounts(-32768), -5.12);
}

}  // namespace
}  // namespace vez
