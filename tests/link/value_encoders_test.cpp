/*
 * Checks how volts, amperes, watts, ohms and seconds become integer codes, each table pairing an
 * input with its exact code. Signed codes are linear counts, and the automatic variants also
 * choose a range and hand it back through their first argument. Limit currents and durations
 * become small unsigned floating-point words instead. Input too large for a code has to saturate,
 * not wrap.
 */
#include <gtest/gtest.h>

#include "link/value_encoders.h"

namespace vez {
namespace {

// 6400 counts per volt, rounded to the nearest: 0.00015624 V is 0.99994 counts and gives 1. At 6 V
// the product is 38400, so the code stops at the 16-bit limits.
TEST(ValueEncoders, Voltage) {
    struct Case { double volts; int code; };
    for (Case c : {Case{4.5, 28800}, Case{-6.0, -32768}, Case{0.00015624, 1}, Case{6.0, 32767},
                   Case{0.0, 0}, Case{-0.00007812, 0}}) {
        EXPECT_EQ(encodeVoltage(c.volts), c.code) << c.volts;
    }
}

// The exponent sits above an 11-bit mantissa and the sign is dropped. 2.5 A is 1.6e9 counts,
// halved 20 times to 1526, so the code is 20 x 2048 + 1526 = 42486.
TEST(ValueEncoders, LimitCurrentFloatsWithAFiveBitExponent) {
    struct Case { double amperes; unsigned code; };
    for (Case c : {Case{2.5, 42486}, Case{0.0, 0}, Case{1e-6, 640},
                   Case{-2.5, 42486}, Case{1e6, 0xFFFF}}) {
        EXPECT_EQ(encodeLimitCurrent(c.amperes), c.code) << c.amperes;
    }
}

// The mantissa has 20 bits and halving drops the remainder: 86400 s is about 13183594 ticks,
// halved four times to 823974, so 4 x 1048576 + 823974 = 5018278. The largest code is 12 x 1048576
// + 1048575.
TEST(ValueEncoders, DurationFloatsWithAFourBitExponent) {
    struct Case { double seconds; unsigned code; };
    for (Case c : {Case{1, 153}, Case{3600, 549316}, Case{86400, 5018278},
                   Case{28147497, 13631487}, Case{1e9, 13631487}, Case{20000000, 13327970},
                   Case{-1, 153}, Case{0, 0}}) {
        EXPECT_EQ(encodeDuration(c.seconds), c.code) << c.seconds;
    }
}

struct AutoCase {
    double value;
    int range;
    int code;
};

// In range 2 an ampere is 320000 counts, so 0.1 A just fits with 32000, while 0.1001 A would need
// 32032 and moves to range 1 as 6406.
TEST(ValueEncoders, CurrentAutoPicksTheFinestRangeThatHolds32000Counts) {
    for (AutoCase c : {AutoCase{1.0, 0, 12800}, AutoCase{0.1, 2, 32000}, AutoCase{0.1001, 1, 6406},
                       AutoCase{-5e-6, 7, -3200}, AutoCase{9.0, 0, 32000}}) {
        std::uint8_t reg = 5;
        EXPECT_EQ(encodeCurrentAuto(reg, c.value), c.code) << c.value;
        EXPECT_EQ(reg, c.range) << c.value;
    }
    std::uint8_t reg = 4;
    EXPECT_EQ(encodeCurrentAuto(reg, 0.0), 0);
    EXPECT_EQ(reg, 4) << "a zero current keeps the range of the step before";
}

// 20 W would be 51200 counts in range 0, which has no coarser range to fall back on; the code then
// ends at 28800, not at 3200.
TEST(ValueEncoders, PowerAutoStopsAt3200Counts) {
    for (AutoCase c : {AutoCase{1.0, 0, 2560}, AutoCase{0.01, 3, 3200}, AutoCase{-1e-5, 7, -1280},
                       AutoCase{20.0, 0, 28800}}) {
        std::uint8_t reg = 3;
        EXPECT_EQ(encodePowerAuto(reg, c.value), c.code) << c.value;
        EXPECT_EQ(reg, c.range) << c.value;
    }
}

// The code follows 1/R and drops the sign of R: 100 and -100 ohm are both 0.01 S and give -16000
// in range 2.
TEST(ValueEncoders, ResistanceAutoSendsANegativeConductance) {
    for (AutoCase c : {AutoCase{10, 1, -32000}, AutoCase{100, 2, -16000}, AutoCase{-100, 2, -16000},
                       AutoCase{0.5, 0, -32000}, AutoCase{1e6, 7, -3200}}) {
        std::uint8_t reg = 0;
        EXPECT_EQ(encodeResistanceAuto(reg, c.value), c.code) << c.value;
        EXPECT_EQ(reg, c.range) << c.value;
    }
}

// With the range fixed by the caller nothing can move to a coarser one: -0.5 A in range 2 would be
// -160000 counts and is cut to -32000.
TEST(ValueEncoders, InRangeEncodersClampTo32000) {
    EXPECT_EQ(encodeCurrentInRange(2, 0.05), 16000);
    EXPECT_EQ(encodeCurrentInRange(2, -0.5), -32000);
    EXPECT_EQ(encodePowerInRange(0, 1.0), 2560);
    EXPECT_EQ(encodePowerInRange(7, -1.0), -32000);
    EXPECT_EQ(encodeResistanceInRange(2, 100), -16000);
    EXPECT_EQ(encodeResistanceInRange(7, 0.1), -32000);
}

}  // namespace
}  // namespace vez
