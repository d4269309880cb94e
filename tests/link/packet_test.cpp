/*
 * Checks the packets sent to the analyzer byte by byte. The tests fill a Station with steps and
 * requests, let packetHeader and buildPacket turn it into a packet, and compare the header, the
 * step slots and the four closing sums with expected values. Slots are not independent: the
 * current range of one step can carry on to later ones, so several tests look at a sequence. The
 * last test goes through sendPacket and captures the bytes in a fake channel.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/byte_channel.h"
#include "link/packets.h"

namespace vez {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Slots of 10 bytes follow the 24-byte header, so slot 1 covers bytes 34 to 43. The sums begin at
// byte 504, which leaves room for 48 slots.
Bytes slotOf(const Packet& p, int slot) {
    return Bytes(p.begin() + 24 + 10 * slot, p.begin() + 34 + 10 * slot);
}

// Slot bytes from field values: Md, IRng, P1, P2, P3 (24 bit), byte 9.
Bytes slot(int md, int irng, int p1, int p2, unsigned p3, int b9) {
    // The cast keeps the two's complement pattern: -16000 becomes 0xC180 and is stored low byte
    // first, as 0x80, 0xC1.
    auto u1 = static_cast<std::uint16_t>(p1), u2 = static_cast<std::uint16_t>(p2);
    return {static_cast<std::uint8_t>(md), static_cast<std::uint8_t>(irng),
            static_cast<std::uint8_t>(u1), static_cast<std::uint8_t>(u1 >> 8),
            static_cast<std::uint8_t>(u2), static_cast<std::uint8_t>(u2 >> 8),
            static_cast<std::uint8_t>(p3), static_cast<std::uint8_t>(p3 >> 8),
            static_cast<std::uint8_t>(p3 >> 16), static_cast<std::uint8_t>(b9)};
}

DeviceStep step(int type, double p1, double p2, double p3) {
    DeviceStep s;
    s.typeCode = static_cast<std::uint8_t>(type);
    s.p1 = p1;
    s.p2 = p2;
    s.p3 = p3;
    return s;
}

Packet programPacket(Station& s, int channelNumber) {
    return buildPacket(s, packetHeader(s, PacketKind::Program, channelNumber));
}

TEST(StepEncoder, EachStepTypeFillsItsSlot) {
    struct Case {
        const char* name;
        DeviceStep step;
        Bytes expected;
    };
    DeviceStep chargeDu = step(1, 1.0, 4.2, 3600);
    // The flag sets the top bit of the type byte, turning 0x01 into 0x81. The two ESR codes share
    // byte 9: period in the low four bits, duration in the high four.
    chargeDu.minusDu = true;
    chargeDu.esrPeriodCode = 2;
    chargeDu.esrDurationCode = 10;
    DeviceStep sweepU = step(9, 3.0, 4.2, 120);
    sweepU.currentRange = 5;
    DeviceStep topUpNoEnd = step(3, 4.2, notSet, 60);
    // Voltages count 0.00015625 V, so 4.2 V is 26880. Times count 0.0065536 s, rounded to nearest,
    // so 1 s is 153. Current counts depend on the range: 1 A is 12800 in range 0, and -0.05 A is
    // -16000 in range 2. Resistance counts shrink as the value grows, 10 ohm giving -32000 and 100
    // ohm -3200, so in a resistance sweep the smaller value decides the range.
    const std::vector<Case> cases = {
        {"Заряд CC with -dU and ESR", chargeDu, slot(0x81, 0, 12800, 26880, 549316, 2 + 16 * 10)},
        {"Заряд CP", step(2, 1.0, notSet, 1), slot(2, 0, 2560, 0xFFFF, 153, 0)},
        {"Разряд CC", step(4, -0.05, 2.5, 1), slot(4, 2, -16000, 16000, 153, 0)},
        {"Разряд CP", step(5, 0.01, 2.5, 1), slot(5, 3, 3200, 16000, 153, 0)},
        {"Разряд CR", step(6, 10, 2.5, 1), slot(6, 1, -32000, 16000, 153, 0)},
        {"Дозаряд CV without end current", topUpNoEnd, slot(3, 0, 26880, 0xFFFF, 9155, 0)},
        {"Доразряд CV", step(7, 2.5, 0.1, 60), slot(7, 0, 16000, 1280, 9155, 0)},
        {"Релаксация", step(8, 5, 6, 60), slot(8, 7, 0, 0, 9155, 0)},
        {"Развертка U", sweepU, slot(9, 5, 19200, 26880, 18311, 0)},
        {"Развертка I: the larger picks", step(10, 0.01, 0.5, 60), slot(10, 1, 640, 32000, 9155, 0)},
        {"Развертка P: the larger picks", step(11, 1.0, 0.01, 60), slot(11, 0, 2560, 26, 9155, 0)},
        {"Развертка R: the smaller picks", step(12, 10, 100, 60), slot(12, 1, -32000, -3200, 9155, 0)},
        {"Самописец U", step(16, 9, notSet, 60), slot(16, 7, 0, 0xFFFF, 9155, 0)},
    };
    for (const Case& c : cases) {
        Station s;
        s.deviceSteps[0][0] = c.step;
        EXPECT_EQ(slotOf(programPacket(s, 1), 0), c.expected) << c.name;
    }
}

TEST(StepEncoder, TopUpAfterA50mAChargeReportsAndUsesTheChargeRange) {
    Station s;
    s.deviceSteps[0][0] = step(1, 0.05, 4.2, 3600);
    // On its own 0.01 A would not decide the range here: the charge before it has chosen range 2,
    // where 0.01 A is 3200 counts.
    s.deviceSteps[0][1] = step(3, 4.2, 0.01, 3600);
    const Packet p = programPacket(s, 1);
    EXPECT_EQ(slotOf(p, 0), slot(1, 2, 16000, 26880, 549316, 0));
    EXPECT_EQ(slotOf(p, 1), slot(3, 2, 26880, 3200, 549316, 0));
}

TEST(StepEncoder, APulseInSlot10ReachesIntoSlot11AndLeavesTheCoarserRange) {
    Station s;
    // A pulse needs more fields than one slot holds. Slot 10 has both levels, p3 and, in byte 9,
    // range 3 for the second level. Slot 11 holds p4 as 305 counts (2 s), p5 as 0xFFFF for notSet
    // and p6 as 1526 counts (10 s), so the next step goes into slot 12.
    DeviceStep pulse = step(13, 1.0, -0.01, 1);
    pulse.p4 = 2;
    pulse.p5 = notSet;
    pulse.p6 = 10;
    s.deviceSteps[0][10] = pulse;
    s.deviceSteps[0][12] = step(3, 4.2, 0.01, 1);
    const Packet p = programPacket(s, 1);
    EXPECT_EQ(slotOf(p, 10), slot(13, 0, 12800, -16000, 153, 3));
    EXPECT_EQ(slotOf(p, 11), (Bytes{0, 0x31, 0x01, 0x00, 0xFF, 0xFF, 0xF6, 0x05, 0x00, 0}));
    // Range 0 (the 1 A level) carries on to the next current step.
    EXPECT_EQ(slotOf(p, 12), slot(3, 0, 26880, 128, 153, 0));
}

TEST(StepEncoder, AZeroCurrentStepReportsTheRangeOfTheStepBefore) {
    Station s;
    s.deviceSteps[0][0] = step(4, 0.0, 2.5, 1);
    s.deviceSteps[0][1] = step(1, 0.001, 4.0, 1);
    s.deviceSteps[0][2] = step(4, 0.0, 2.5, 1);
    const Packet p = programPacket(s, 1);
    EXPECT_EQ(slotOf(p, 0)[1], 0);
    EXPECT_EQ(slotOf(p, 1)[1], 5);
    EXPECT_EQ(slotOf(p, 2)[1], 5);
}

TEST(Packets, EveryProgramPacketStartsItsChannelAtRangeZero) {
    Station s;
    s.rangeRegister[2] = 6;
    s.deviceSteps[2][0] = step(3, 4.2, 0.01, 1);
    const Packet p = programPacket(s, 3);
    EXPECT_EQ(slotOf(p, 0), slot(3, 0, 26880, 128, 153, 0));
}

unsigned sumAt(const Packet& p, int at) { return p[at] | (p[at + 1] << 8); }

void expectTransmitSums(const Packet& p) {
    // The first sum starts from 1 and takes in bytes 0 to 503. Each later one adds both bytes of
    // the sum before it plus 1, and only the low 16 bits are carried on.
    unsigned s = 1;
    for (int i = 0; i < 504; ++i) s += p[i];
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(sumAt(p, 504 + 2 * k), s & 0xFFFF) << "sum " << k + 1;
        s = (s & 0xFFFF) + p[504 + 2 * k] + p[505 + 2 * k] + 1;
    }
}

TEST(Packets, ProgramHeaderCarriesTheRequestsAndNotSetLimits) {
    Station s;
    s.requests.programFlags = 4;
    s.requests.cycles[4] = 10'000'000;
    s.requests.dataPeriodCode = 9;
    s.requests.schemeMask = 0b11011111;
    s.requests.voltageMin = notSet;
    s.requests.voltageMax = 4.5;
    s.requests.chargeCurrentMax = 2.5;
    s.requests.dischargeCurrentMax = notSet;
    s.requests.voltageStep = 0.005;
    const Packet p = programPacket(s, 5);
    const Bytes header(p.begin(), p.begin() + 24);
    // Flag byte 6 is the requested 4 combined with 2, and 10,000,000 cycles is expected as
    // 0x98967E, which is 9,999,998. Limits that are notSet become 0xFFFF, 4.5 V is 0x7080 (28800
    // counts) and the 0.005 V step is 32.
    const Bytes expected = {7,    5,    6,    0x7E, 0x96, 0x98, 9,    0xDF, 0,    0,    0xFF, 0xFF,
                            0x80, 0x70, 0xF6, 0xA5, 0xFF, 0xFF, 0,    0,    0,    0,    32,   0};
    EXPECT_EQ(header, expected);
    expectTransmitSums(p);
}

TEST(Packets, StopCalibrationAndAcknowledgeHeaders) {
    Station s;
    // The cycle count and voltage limit are set to prove that these packet kinds leave their
    // header bytes zero. Bytes 8 and 9 depend on the kind: service value, frame number to
    // acknowledge, or zero for a stop.
    s.requests.cycles[0] = 99;
    s.requests.voltageMax = 4.2;
    s.requests.serviceChannel = 2;
    s.requests.serviceCode = 85;
    s.requests.serviceValue = 0x1234;
    s.device.ackFrameNumber = 0xBEEF;
    struct Case { PacketKind kind; int channel; Bytes header; };
    const Bytes zeros(14, 0);
    auto with = [&](Bytes head) { head.insert(head.end(), zeros.begin(), zeros.end()); return head; };
    for (const Case& c : {Case{PacketKind::Stop, 3, with({7, 3, 1, 0, 0, 0, 0, 0, 0, 0})},
                          Case{PacketKind::Calibration, 0, with({7, 2, 128, 0, 0, 0, 0, 85, 0x34, 0x12})},
                          Case{PacketKind::Acknowledge, 0, with({7, 0, 0, 0, 0, 0, 0, 0, 0xEF, 0xBE})}}) {
        const Packet p = buildPacket(s, packetHeader(s, c.kind, c.channel));
        EXPECT_EQ(Bytes(p.begin(), p.begin() + 24), c.header);
        expectTransmitSums(p);
    }
}

TEST(Packets, AnAcknowledgeOfAnEmptyStationIsZerosAndItsSums) {
    Station s;
    const Packet p = buildPacket(s, packetHeader(s, PacketKind::Acknowledge, 0));
    Bytes expected(512, 0);
    expected[0] = 7;
    const unsigned s1 = 8;
    // The first sum is the start value 1 plus the type byte 7; the rest are 17, 35 and 71.
    // Doubling works because each sum fits in one byte.
    const unsigned sums[] = {s1, s1 * 2 + 1, (s1 * 2 + 1) * 2 + 1, ((s1 * 2 + 1) * 2 + 1) * 2 + 1};
    for (int k = 0; k < 4; ++k) expected[504 + 2 * k] = static_cast<std::uint8_t>(sums[k]);
    EXPECT_EQ(Bytes(p.begin(), p.end()), expected);
}

class RecordingChannel : public ByteChannel {
public:
    void open(const std::string&, std::uint16_t) override {}
    void close() override {}
    std::size_t read(std::uint8_t*, std::size_t) override { return 0; }
    void write(const std::uint8_t* d, std::size_t n) override { written.insert(written.end(), d, d + n); }
    Bytes written;
};

TEST(Packets, SendPacketWritesTheWhole512Bytes) {
    Station s;
    s.device.ackFrameNumber = 12;
    RecordingChannel ch;
    sendPacket(s, ch, PacketKind::Acknowledge, 0);
    ASSERT_EQ(ch.written.size(), 512u);
    EXPECT_EQ(ch.written[8], 12);
}

}  // namespace
}  // namespace vez
