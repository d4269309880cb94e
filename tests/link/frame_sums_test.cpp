/*
 * Pins down the two checksum rules with frames whose sums can be worked out by hand. Receive sums
 * are five in the last ten bytes and start from 1; transmit sums are four in the last eight bytes
 * and start from 1, 2, 3 and 4. Further tests cover the record count limit and the width of the
 * clock field.
 */
#include <gtest/gtest.h>

#include <vector>

#include "frame_builder.h"
#include "link/frames.h"

namespace vez {
namespace {

// The type byte gives 1 + 1 = 2, the next sum also takes in that 2 and gives 4, and so on,
// doubling up to 0x20.
TEST(ReceiveSums, AllZeroStatusFrameCarriesPowersOfTwo) {
    std::vector<std::uint8_t> f(128, 0);
    f[0] = 1;
    const std::uint8_t sums[] = {0x02, 0, 0x04, 0, 0x08, 0, 0x10, 0, 0x20, 0};
    std::copy(std::begin(sums), std::end(sums), f.begin() + 118);
    EXPECT_TRUE(verifyReceiveSums(f.data(), 128));
    EXPECT_TRUE(isValidStatusFrame(f.data()));
    // Any single changed byte, payload or sum, makes it foreign.
    for (std::size_t at : {0u, 1u, 60u, 117u, 118u, 121u, 127u}) {
        auto g = f;
        g[at] ^= 0x40;
        EXPECT_FALSE(verifyReceiveSums(g.data(), 128)) << at;
    }
}

TEST(ReceiveSums, RecordFramesAreCheckedOverAllFiveSums) {
    auto f = test::recordFrame({{.cycle = 3, .voltage = 1000}}, 7);
    EXPECT_TRUE(isValidRecordFrame(f.data()));
    // Byte 509 is the high byte of the fourth sum, so a check that stopped after three would miss
    // it.
    f[509] ^= 1;
    EXPECT_FALSE(isValidRecordFrame(f.data()));
}

TEST(ReceiveSums, ARecordFrameWithCountZeroIsValidButAboveThirtyThreeIsNot) {
    auto empty = test::recordFrame({}, 1);
    EXPECT_TRUE(isValidRecordFrame(empty.data()));
    auto f = test::recordFrame({}, 1);
    f[1] = 34;
    // Sealed again so that the sums agree and the count of 34 is the sole reason for the refusal.
    test::sealReceive(f);
    EXPECT_TRUE(verifyReceiveSums(f.data(), 512));
    EXPECT_FALSE(isValidRecordFrame(f.data()));
    f[1] = 33;
    test::sealReceive(f);
    EXPECT_TRUE(isValidRecordFrame(f.data()));
}

TEST(TransmitSums, StartFromTheirOrdinalAndDifferFromTheReceiveRule) {
    std::vector<std::uint8_t> p(512, 0);
    appendTransmitSums(p.data());
    // With a zero payload: 1, then 2 + 1 = 3, then 3 + 1 + 3 = 7, then 4 + 1 + 3 + 7 = 15.
    const std::vector<std::uint8_t> expected = {0x01, 0, 0x03, 0, 0x07, 0, 0x0F, 0};
    EXPECT_EQ(std::vector<std::uint8_t>(p.begin() + 504, p.end()), expected);
    EXPECT_FALSE(verifyReceiveSums(p.data(), 512));
}

TEST(TransmitSums, WrapModulo65536) {
    std::vector<std::uint8_t> p(512, 0xFF);
    appendTransmitSums(p.data());
    // 1 + 504 * 255 = 128521, which wraps to 62985, or 0xF609.
    const unsigned s1 = (1 + 504 * 255) & 0xFFFF;
    EXPECT_EQ(p[504] | (p[505] << 8), s1);
    // The second sum covers the same payload plus the two bytes of the first and starts one
    // higher: 62985 + 9 + 246 + 1 = 63241.
    const unsigned s2 = (s1 + (s1 & 0xFF) + (s1 >> 8) + 1) & 0xFFFF;
    EXPECT_EQ(p[506] | (p[507] << 8), s2);
}

TEST(FrameFields, ClockKeepsItsFifthByte) {
    // This value sets the fifth byte alone, so a clock read as 32 bits would come back as 0.
    auto f = test::StatusFrameBuilder().clock(1ull << 32).build();
    EXPECT_EQ(StatusFrameView(f.data()).clock(), 1ull << 32);
    f = test::StatusFrameBuilder().clock(0xFFFFFFFFFFull).build();
    EXPECT_EQ(StatusFrameView(f.data()).clock(), 0xFFFFFFFFFFull);
}

}  // namespace
}  // namespace vez
