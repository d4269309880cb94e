/*
 * Checks how a status frame updates the device and channel state of a Station. Each test builds
 * frames with StatusFrameBuilder and hands them straight to decodeStatusFrame. The device clock
 * decides how much of a frame is used: a clock that has not moved past the last decoded one
 * updates only the device type and channel count. Several tests send a series to one station,
 * because the period average and the peak of waiting records depend on earlier frames.
 */
#include <gtest/gtest.h>

#include "frame_builder.h"
#include "link/decoders.h"
#include "link/units.h"

namespace vez {
namespace {

using test::StatusFrameBuilder;

void decode(Station& s, std::vector<std::uint8_t> f) { decodeStatusFrame(s, f.data()); }

TEST(StatusDecoder, ReadsEveryDeviceAndChannelField) {
    StatusFrameBuilder b;
    // In byte 7 the upper four bits are the memory flags and bit 0 is the option flag, so 0xF1
    // sets all five. Byte 9 is the master mask.
    b.deviceType(21).clock(1000).byte(7, 0xF1).byte(9, 0xA0);
    for (int c = 0; c < 8; ++c) {
        b.byte(10 + c, static_cast<std::uint8_t>(c + 1));
        test::put(b.f, 18 + 3 * c, 0x010203 + c, 3);
        b.byte(42 + c, static_cast<std::uint8_t>(40 + c));
        // Signed 16-bit counts of 0.00015625 V: -6400 is -1 V. Adding c gives each channel its own
        // value, so a wrong stride between channels shows up. The current at 66 is interleaved
        // with its range byte, hence the step of 3.
        test::put(b.f, 50 + 2 * c, static_cast<std::uint16_t>(std::int16_t(-6400 + c)), 2);
        test::put(b.f, 66 + 3 * c, static_cast<std::uint16_t>(std::int16_t(-12800)), 2);
        b.byte(68 + 3 * c, static_cast<std::uint8_t>(0xF8 | c));  // upper bits ignored
        test::put(b.f, 90 + 2 * c, 0x0401, 2);
    }
    test::put(b.f, 108, 0x1234, 2);
    test::put(b.f, 110, 0xBEEF, 2);
    b.recordsWaiting(0x123456);
    test::put(b.f, 115, 1000, 3);
    Station s;
    decode(s, b.build());

    EXPECT_EQ(s.device.deviceType, 21);
    EXPECT_EQ(s.device.channelCount, 8);
    EXPECT_EQ(s.device.clockTicks, 1000u);
    EXPECT_TRUE(s.device.memoryHalfFull);
    EXPECT_TRUE(s.device.memoryOverflow);
    EXPECT_TRUE(s.device.memoryBufferOverflow);
    EXPECT_TRUE(s.device.memoryFault);
    EXPECT_TRUE(s.device.optionFlag);
    EXPECT_EQ(s.device.masterMask, 0xA0);
    EXPECT_EQ(s.device.linkQualityA, 0x1234);
    EXPECT_EQ(s.device.linkQualityB, 0xBEEF);
    EXPECT_EQ(s.device.recordsWaiting, 0x123456u);
    EXPECT_DOUBLE_EQ(s.device.operatingHours, 1000 * 0.014913080889);
    for (int c = 0; c < 8; ++c) {
        const ChannelState& ch = s.channels[c];
        EXPECT_EQ(ch.mode, c + 1);
        EXPECT_EQ(ch.cycle, 0x010203u + c);
        EXPECT_EQ(ch.stepIndex, 40 + c);
        EXPECT_DOUBLE_EQ(ch.voltage, (-6400 + c) * 0.00015625);
        EXPECT_EQ(ch.rangeCode, c);
        EXPECT_DOUBLE_EQ(ch.current, -12800 * kAmperesPerCount[c]);
        EXPECT_NEAR(ch.esr, 1.52588e-5, 1e-10);
    }
}

TEST(StatusDecoder, DeviceTypeSetsTheChannelCountOnlyForKnownModels) {
    struct Case { int type; int expectedCount; };
    for (Case c : {Case{19, 1}, Case{20, 2}, Case{21, 8}}) {
        Station s;
        decode(s, StatusFrameBuilder().deviceType(c.type).clock(5).build());
        EXPECT_EQ(s.device.channelCount, c.expectedCount) << c.type;
    }
    Station s;
    decode(s, StatusFrameBuilder().deviceType(20).clock(5).build());
    // Type 22 is stored, but the channel count stays at the 2 set by type 20.
    decode(s, StatusFrameBuilder().deviceType(22).clock(6).build());
    EXPECT_EQ(s.device.deviceType, 22);
    EXPECT_EQ(s.device.channelCount, 2);
}

TEST(StatusDecoder, ARepeatedOrEarlierClockChangesOnlyTheDeviceType) {
    Station s;
    int hookCalls = 0;
    // The hook counts decoded frames: it runs once for each frame whose clock is accepted and not
    // for a skipped one.
    s.hooks.finishIdleChannels = [&](Station&) { ++hookCalls; };
    decode(s, StatusFrameBuilder().deviceType(21).clock(100).byte(10, 1).build());
    EXPECT_EQ(hookCalls, 1);
    // Same clock, then a clock that went back (device restart): only the type moves.
    for (std::uint64_t clock : {100ull, 50ull}) {
        decode(s, StatusFrameBuilder().deviceType(20).clock(clock).byte(10, 7).build());
        EXPECT_EQ(s.device.deviceType, 20);
        EXPECT_EQ(s.device.channelCount, 2);
        EXPECT_EQ(s.channels[0].mode, 1);
        EXPECT_EQ(s.device.clockTicks, 100u);
    }
    EXPECT_EQ(hookCalls, 1);
    // Decoding resumes once the clock passes the last decoded value.
    decode(s, StatusFrameBuilder().deviceType(20).clock(101).byte(10, 7).build());
    EXPECT_EQ(s.channels[0].mode, 7);
    EXPECT_EQ(hookCalls, 2);
}

TEST(StatusDecoder, PeriodIsMeasuredFromTheSecondFrameAndAveragedOver32) {
    Station s;
    decode(s, StatusFrameBuilder().clock(1000).build());
    EXPECT_EQ(s.device.lastPeriod, 0.0);  // no reference yet
    EXPECT_EQ(s.device.periodIndex, 1);
    decode(s, StatusFrameBuilder().clock(1015).build());
    EXPECT_DOUBLE_EQ(s.device.lastPeriod, 15 * 0.0065536);
    // A tick is 0.0065536 s, so 15 ticks are about 0.098 s. The mean always divides by 32, the
    // size of the ring, so with one period recorded it is a 32nd of the true value. The 40 frames
    // that follow fill the ring and bring the mean up to the period.
    EXPECT_DOUBLE_EQ(s.device.meanPeriod, 15 * 0.0065536 / 32);
    for (int i = 0; i < 40; ++i) decode(s, StatusFrameBuilder().clock(1030 + 15 * i).build());
    EXPECT_NEAR(s.device.meanPeriod, 15 * 0.0065536, 1e-12);

    // After a link loss the first frame repeats the previous period into the ring.
    s.device.previousClockTicks = 0;
    // The zero set above lets clock 5 be accepted although the last decoded clock was 1615. With
    // no reference to subtract, the previous period is used again and the ring index still
    // advances.
    const std::uint8_t before = s.device.periodIndex;
    decode(s, StatusFrameBuilder().clock(5).build());
    EXPECT_DOUBLE_EQ(s.device.lastPeriod, 15 * 0.0065536);
    EXPECT_EQ(s.device.periodIndex, (before + 1) % 32);
    EXPECT_DOUBLE_EQ(s.device.periodRing[s.device.periodIndex], 15 * 0.0065536);
}

TEST(StatusDecoder, RecordsWaitingPeakHoldsUntilTheMemoryIsEmpty) {
    Station s;
    std::uint64_t clock = 1;
    struct Step { std::uint32_t waiting, peak; };
    for (Step st : {Step{0, 0}, Step{500, 500}, Step{200, 500}, Step{0, 0}, Step{30, 30}}) {
        // The clock has to rise with every frame, or the count would not be decoded. The peak
        // stays at 500 while the count falls to 200, returns to 0 with an empty memory and then
        // follows 30.
        decode(s, StatusFrameBuilder().clock(clock++).recordsWaiting(st.waiting).build());
        EXPECT_EQ(s.device.recordsWaiting, st.waiting);
        EXPECT_EQ(s.device.recordsWaitingPeak, st.peak) << st.waiting;
    }
}

TEST(StatusDecoder, OptionFlagFollowsBitZero) {
    Station s;
    decode(s, StatusFrameBuilder().clock(1).byte(7, 0x00).build());
    EXPECT_FALSE(s.device.optionFlag);
    EXPECT_FALSE(s.device.memoryHalfFull);
}

}  // namespace
}  // namespace vez
