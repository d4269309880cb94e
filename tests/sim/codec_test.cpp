/*
 * Pins the byte layouts exchanged with the device: packets coming in, status and record frames
 * going out. Packets are built field by field, sealed with their checksums and then classified or
 * decoded into SI values; frames are built from structures and read back at fixed offsets.
 * Multi-byte fields are little-endian. Voltages use 6400 counts per volt, and step currents use
 * 32000 counts for the full scale of their range, so most expected numbers can be worked out by
 * hand.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "sim/frame_builder.h"
#include "sim/frame_sums.h"
#include "sim/packet_codec.h"
#include "sim/units.h"
#include "test_wire.h"

namespace vez::sim {
namespace {

using test::le16;
using test::le24;

// The five stored sums fit a rule where each starts at 1 and adds every byte before it, earlier
// sums included. With only the first byte set to 1 this gives 1 + 1 = 2, then 1 + 1 + 2 = 4, and
// so on up to 32.
TEST(Sums, AnAllZeroStatusFrameCarriesPowersOfTwo) {
    StatusFrame f{};
    f[0] = 1;
    sealFrame(f.data(), f.size());
    const std::vector<std::uint8_t> expected = {0x02, 0, 0x04, 0, 0x08, 0, 0x10, 0, 0x20, 0};
    EXPECT_EQ(std::vector<std::uint8_t>(f.begin() + 118, f.end()), expected);
}

TEST(Sums, BuiltFramesPassTheReceiveRuleOfTheTables) {
    StatusFields s;
    s.deviceType = 21;
    s.clockTicks = 123456789;
    s.channels[3].voltage = 4.1;
    EXPECT_TRUE(test::receiveSumsRight(buildStatusFrame(s).data(), kStatusFrameSize));
    RecordFrame r{};
    // About 500 bytes of 255 add up to more than 127000, well past the 65535 that a 16-bit sum
    // holds.
    r.fill(0xFF);  // large bytes make the sums wrap
    r[0] = 5;
    sealFrame(r.data(), r.size());
    EXPECT_TRUE(test::receiveSumsRight(r.data(), kRecordFrameSize));
}

TEST(Sums, AZeroPacketsTransmitSumsStartAtTheirOrdinal) {
    Packet p{};
    const auto sums = transmitSums(p.data());
    // Here each sum fits a start at its own ordinal plus the sums before it: 1, then 2 + 1 = 3, 3
    // + 1 + 3 = 7, and 4 + 1 + 3 + 7 = 15.
    EXPECT_EQ(sums, (std::array<std::uint16_t, 4>{0x01, 0x03, 0x07, 0x0F}));
    const std::uint8_t stored[] = {0x01, 0, 0x03, 0, 0x07, 0, 0x0F, 0};
    std::copy(std::begin(stored), std::end(stored), p.begin() + 504);
    EXPECT_TRUE(packetSumsValid(p.data()));
    // The receive rule would have given 1, 2, 4, 8: not accepted.
    const std::uint8_t receiveRule[] = {0x01, 0, 0x02, 0, 0x04, 0, 0x08, 0};
    std::copy(std::begin(receiveRule), std::end(receiveRule), p.begin() + 504);
    EXPECT_FALSE(packetSumsValid(p.data()));
}

TEST(Packets, AreReadOnlyWithTypeSevenAndRightSums) {
    Packet p = test::acknowledge(0x1234);
    auto h = readPacket(p.data());
    ASSERT_TRUE(h);
    EXPECT_EQ(h->kind, PacketKind::Acknowledge);
    EXPECT_EQ(h->value, 0x1234);
    // One bit is flipped in a fresh copy each time, without sealing again. The positions cover the
    // header, the body and the stored sums themselves, which occupy bytes 504 to 511.
    for (std::size_t at : {0u, 9u, 300u, 505u, 511u}) {
        Packet bad = p;
        bad[at] ^= 0x10;
        EXPECT_FALSE(readPacket(bad.data())) << at;
    }
}

TEST(Packets, KindsFollowChannelAndFlags) {
    struct Case {
        std::uint8_t channel, flags;
        PacketKind kind;
    };
    // Stop, calibration and program packets name a channel, while an acknowledgement has channel 0
    // and no flags. Mixing the two, as in 3/0 or 0/2, gives Unknown. Flags 6 still count as a
    // program because bit 2 is set in them.
    for (const Case c : {Case{3, 1, PacketKind::Stop}, Case{3, 128, PacketKind::Calibration},
                         Case{3, 2, PacketKind::Program}, Case{3, 6, PacketKind::Program},
                         Case{0, 0, PacketKind::Acknowledge}, Case{3, 0, PacketKind::Unknown},
                         Case{0, 2, PacketKind::Unknown}}) {
        Packet p = test::packet(c.channel, c.flags);
        // Sealing comes after the fields are set, since a packet with wrong sums yields no header
        // and the dereference would then be invalid.
        EXPECT_EQ(readPacket(test::seal(p).data())->kind, c.kind)
            << int(c.channel) << "/" << int(c.flags);
    }
}

TEST(Program, HeaderAndLimitsDecodeToSiValues) {
    Packet p = test::packet(3, 6);
    put24(p.data() + 3, 9999998);
    p[6] = 5;
    p[7] = 0b10110111;
    // Signed counts: -3200 / 6400 = -0.5 V, and the voltage step of 64 further down is 0.01 V. The
    // word 0xFFFF means not set and decodes to an empty optional, not to -1 count.
    put16(p.data() + 10, static_cast<std::uint16_t>(-3200));  // -0.5 V
    put16(p.data() + 12, 0xFFFF);                             // not set
    // Limit currents have a scale of their own: as a step level in range 0, 2.5 A would be 32000.
    put16(p.data() + 14, 42486);                              // 2.5 A as a limit code
    put16(p.data() + 16, 0xFFFF);
    put16(p.data() + 22, 64);  // 10 mV
    const DeviceProgram prog = decodeProgram(test::seal(p).data());
    // Channels are numbered from 1 in the packet and from 0 in the decoded program.
    EXPECT_EQ(prog.channel, 2);
    EXPECT_EQ(prog.cycles, 9999998u);
    EXPECT_EQ(prog.dataPeriodCode, 5);
    EXPECT_EQ(prog.schemeMask, 0b10110111);
    EXPECT_DOUBLE_EQ(*prog.voltageMin, -0.5);
    EXPECT_FALSE(prog.voltageMax);
    EXPECT_NEAR(*prog.chargeCurrentMax, 2.5, 2e-4);
    EXPECT_FALSE(prog.dischargeCurrentMax);
    EXPECT_DOUBLE_EQ(*prog.voltageStep, 0.01);
}

TEST(Program, StepSlotsDecodeByType) {
    Packet p = test::packet(1, 2);
    // Slots are ten bytes each, starting at byte 24: type with the -dU flag in bit 7, range,
    // level, end value, a 24-bit duration and a byte with two ESR codes, the period in its low
    // half.
    auto slot = [&](std::size_t s) { return p.data() + 24 + 10 * s; };
    // Charge CC 0.1 A in range 2 to 4.2 V or 1 s, -dU, ESR codes 3 and 12.
    slot(0)[0] = 1 | 0x80;
    slot(0)[1] = 2;
    // 32000 counts are the full 0.1 A of range 2, and the 26880 below is 4.2 V times 6400.
    put16(slot(0) + 2, 32000);
    put16(slot(0) + 4, 26880);
    put24(slot(0) + 6, 153);
    slot(0)[9] = 3 | (12 << 4);
    // Top-up CV 4.2 V to an end current coded in the range left by the step before.
    slot(1)[0] = 3;
    slot(1)[1] = 2;
    put16(slot(1) + 2, 26880);
    // 1600 / 32000 of the 0.1 A scale is 0.005 A. In a voltage step the range byte therefore
    // applies to the end current, not to the level.
    put16(slot(1) + 4, 1600);
    // The top four bits are the exponent and the low twenty the mantissa: 5018278 = 4 * 1048576 +
    // 823974, which stands for 823974 << 4 ticks.
    put24(slot(1) + 6, 5018278);  // 86400 s with exponent 4
    // Discharge CR 10 ohm (range 1, -32000) to 3 V.
    slot(2)[0] = 6;
    slot(2)[1] = 1;
    // The code is negative, as for a discharge, but the decoded resistance is positive.
    put16(slot(2) + 2, static_cast<std::uint16_t>(-32000));
    put16(slot(2) + 4, 19200);
    // Pulses I in slot 10: 1 A (range 0) then -5 uA (range 7), rest in slot 11.
    slot(10)[0] = 13;
    slot(10)[1] = 0;
    put16(slot(10) + 2, 12800);
    // In a pulse this word is the second level, not an end value: -3200 / 32000 of 50 uA is -5 uA.
    // Byte 9 then holds the second range, so no ESR codes are read from it.
    put16(slot(10) + 4, static_cast<std::uint16_t>(-3200));
    put24(slot(10) + 6, 153);
    slot(10)[9] = 7;
    // A pulse continues in the next slot, with its second duration, end voltage and total time.
    // The type byte there stays 0, so that slot decodes as None and is not run as a step.
    put24(slot(11) + 1, 306);
    put16(slot(11) + 4, 0xFFFF);
    put24(slot(11) + 6, 549316);
    const DeviceProgram prog = decodeProgram(test::seal(p).data());

    const ProgramStep& cc = prog.steps[0];
    EXPECT_EQ(cc.type, StepType::ChargeCc);
    EXPECT_TRUE(cc.minusDu);
    EXPECT_DOUBLE_EQ(cc.level, 0.1);
    EXPECT_DOUBLE_EQ(*cc.endVoltage, 4.2);
    EXPECT_EQ(cc.durationTicks, 153u);
    EXPECT_EQ(cc.esrPeriodCode, 3);
    EXPECT_EQ(cc.esrDurationCode, 12);

    const ProgramStep& cv = prog.steps[1];
    EXPECT_DOUBLE_EQ(cv.level, 4.2);
    EXPECT_DOUBLE_EQ(*cv.endCurrent, 0.005);
    EXPECT_EQ(cv.durationTicks, 823974u << 4);
    EXPECT_EQ(cv.esrPeriodCode, 0);

    EXPECT_NEAR(prog.steps[2].level, 10.0, 1e-9);
    EXPECT_DOUBLE_EQ(*prog.steps[2].endVoltage, 3.0);

    const ProgramStep& pulse = prog.steps[10];
    EXPECT_TRUE(isPulse(pulse.type));
    EXPECT_DOUBLE_EQ(pulse.level, 1.0);
    EXPECT_EQ(pulse.range2, 7);
    EXPECT_DOUBLE_EQ(pulse.level2, -5e-6);
    EXPECT_EQ(pulse.durationTicks, 153u);
    EXPECT_EQ(pulse.duration2Ticks, 306u);
    EXPECT_FALSE(pulse.endVoltage);
    EXPECT_EQ(pulse.totalTicks, 549316u);
    EXPECT_EQ(pulse.esrPeriodCode, 0);
    EXPECT_EQ(prog.steps[11].type, StepType::None);
}

TEST(Records, FieldsLandWhereTheRecordTableSaysAndReadBack) {
    // The resistance is 1023 of the finest steps, the largest value ten bits hold with exponent 0,
    // hence the 0x03FF below.
    const MeasuredPoint point{.channel = 6,
                              .cycle = 70000,
                              .stepIndex = 12,
                              .mode = 11,
                              .stepTicks = 1000u << 4,
                              .voltage = -1.0,
                              .current = -1.0,
                              .range = 0,
                              .esr = 0.0078048762};
    const RecordBytes r = encodeRecord(point);
    EXPECT_EQ(le24(r.data()), 70000u);
    EXPECT_EQ(r[3], 12);
    EXPECT_EQ(r[4], 11);
    // 16000 ticks fit the mantissa unshifted.
    EXPECT_EQ(le16(r.data() + 5), 16000);
    EXPECT_EQ(r[7], 6);
    EXPECT_EQ(le16(r.data() + 8), 0x03FF);
    EXPECT_EQ(static_cast<std::int16_t>(le16(r.data() + 10)), -6400);
    EXPECT_EQ(static_cast<std::int16_t>(le16(r.data() + 12)), -12800);
    EXPECT_EQ(r[14], 0x01);  // multiplier 1, range 0
}

TEST(Records, LongStepTimesShiftIntoTheExponent) {
    struct Case {
        std::uint64_t ticks;
        std::uint16_t mantissa;
        std::uint8_t exponent;
    };
    // The time is halved only until it fits 16 bits: 256000 becomes 128000, still too large, then
    // 64000 with exponent 2. 65535 stays unshifted and 65536 is the first value to shift.
    for (const Case c : {Case{65535, 65535, 0}, Case{65536, 32768, 1}, Case{16000u << 4, 64000, 2},
                         Case{std::uint64_t{65535} << 15, 65535, 15}}) {
        const StepTime t = stepTime(c.ticks);
        EXPECT_EQ(t.mantissa, c.mantissa) << c.ticks;
        EXPECT_EQ(t.exponent, c.exponent) << c.ticks;
    }
}

TEST(Records, CurrentsTakeTheRangeTheyFitAndEsrKeepsTenBits) {
    EXPECT_EQ(rangeFor(2.5), 0);
    EXPECT_EQ(rangeFor(0.1), 2);
    // A current equal to the full scale still fits, so 0.1 A takes range 2, and anything above
    // moves to the next larger range. The sign plays no part.
    EXPECT_EQ(rangeFor(0.1001), 1);
    EXPECT_EQ(rangeFor(-5e-6), 7);
    EXPECT_EQ(esrWord(0), 0);
    EXPECT_EQ(esrWord(1.52588e-5), 2);  // exponent 0 keeps the finest step
    const std::uint16_t w = esrWord(0.05);
    // The low ten bits are the mantissa and the rest the exponent: 0.05 ohm is about 6553.6 steps,
    // stored as 819 with exponent 3. Rounding costs less than a thousandth.
    EXPECT_NEAR(std::ldexp(w & 0x3FF, w >> 10) * kOhmsPerEsrCount, 0.05, 0.05 / 1000);
}

TEST(Records, FrameCarriesCountStampNumberAndAtMost33Records) {
    std::vector<RecordBytes> records(40);
    // Filling each record with its own index lets one byte show which record landed where.
    for (std::size_t i = 0; i < records.size(); ++i) records[i].fill(static_cast<std::uint8_t>(i));
    RecordFrame f = buildRecordFrame(records, 0xABCDEF, 0x0102);
    EXPECT_EQ(f[0], 5);
    EXPECT_EQ(f[1], 33);
    // 33 records of 15 bytes after a two-byte header end at byte 497, exactly where the stamp
    // begins. The last one kept has index 32; the other seven of the forty are left out.
    EXPECT_EQ(f[2 + 15 * 32], 32);
    EXPECT_EQ(le24(f.data() + 497), 0xABCDEFu);
    EXPECT_EQ(le16(f.data() + 500), 0x0102);
    EXPECT_TRUE(test::receiveSumsRight(f.data(), f.size()));
    const RecordFrame before = f;
    // Only the stamp may change, so the same records can go out again under a new one; the sums
    // have to be renewed with it.
    restampRecordFrame(f, 7);
    EXPECT_TRUE(std::equal(f.begin(), f.begin() + 497, before.begin()));
    EXPECT_EQ(le24(f.data() + 497), 7u);
    EXPECT_TRUE(test::receiveSumsRight(f.data(), f.size()));
}

TEST(Status, FieldsLandAtTheirOffsets) {
    StatusFields s;
    s.deviceType = 20;
    s.clockTicks = (std::uint64_t{1} << 32) + 5;  // the fifth clock byte matters
    s.flags = DeviceFlags::kMemoryHalfFull | DeviceFlags::kOption;
    s.masterMask = 0x80;
    // Using index 1 tests the spacing of the per-channel fields as well as their start: the cycle,
    // three bytes wide, is found at 21, and the voltage, two bytes wide, at 52.
    s.channels[1] = {.mode = 10,
                     .cycle = 0x123456,
                     .stepIndex = 4,
                     .voltage = 4.5,
                     .current = 0.0123,
                     .range = 2,
                     .esr = 0};
    s.linkQualityA = 300;
    s.linkQualityB = 2;
    s.recordsWaiting = 27034;
    // Operating time is sent in units of 8192 ticks with the remainder dropped, so the extra 5
    // disappears and 100 is left.
    s.operatingTicks = 8192 * 100 + 5;
    const StatusFrame f = buildStatusFrame(s);
    EXPECT_EQ(f[1], 20);
    EXPECT_EQ(le24(f.data() + 2), 5u);
    EXPECT_EQ(f[5], 0);
    EXPECT_EQ(f[6], 1);
    EXPECT_EQ(f[7], 0x81);
    EXPECT_EQ(f[9], 0x80);
    EXPECT_EQ(f[11], 10);
    EXPECT_EQ(le24(f.data() + 21), 0x123456u);
    EXPECT_EQ(f[43], 4);
    // 4.5 V times 6400 counts.
    EXPECT_EQ(le16(f.data() + 52), 28800);
    EXPECT_EQ(le16(f.data() + 69), 3936);  // 12.3 mA in counts of 3.125 uA
    EXPECT_EQ(f[71], 2);
    EXPECT_EQ(le16(f.data() + 108), 300);
    EXPECT_EQ(le16(f.data() + 110), 2);
    EXPECT_EQ(le24(f.data() + 112), 27034u);
    EXPECT_EQ(le24(f.data() + 115), 100u);
}

}  // namespace
}  // namespace vez::sim
