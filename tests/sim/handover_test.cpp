/*
 * Checks the path of a record from the device's memory to the workstation. The memory is a bounded
 * queue that drops its oldest record when full; the handover sends the oldest records as a
 * numbered frame and repeats that frame until its number is acknowledged, and only then are the
 * records released.
 */
#include <gtest/gtest.h>

#include "sim/device_memory.h"
#include "sim/record_handover.h"
#include "test_wire.h"

namespace vez::sim {
namespace {

// The number goes into the first three bytes, where firstRecordOf finds it again in a frame.
RecordBytes record(std::uint32_t n) {
    RecordBytes r{};
    put24(r.data(), n);
    return r;
}

std::uint32_t firstRecordOf(const RecordFrame& f) { return test::le24(f.data() + 2); }
std::uint16_t numberOf(const RecordFrame& f) { return test::le16(f.data() + 500); }

TEST(Memory, HoldsTheDevicesCapacityAndFlagsHalfFull) {
    DeviceMemory m;
    EXPECT_EQ(m.size(), 0u);
    for (std::uint32_t i = 0; i < DeviceMemory::kCapacity / 2 - 1; ++i) m.store(record(i));
    EXPECT_FALSE(m.halfFull());
    m.store(record(0));
    EXPECT_TRUE(m.halfFull());
    EXPECT_FALSE(m.overflowed());
}

TEST(Memory, WhenFullTheOldestGivesWayAndOverflowIsRemembered) {
    DeviceMemory m(4);
    // Six records into four places: 0 and 1 are dropped, 2 to 5 stay.
    for (std::uint32_t i = 0; i < 6; ++i) m.store(record(i));
    EXPECT_EQ(m.size(), 4u);
    EXPECT_TRUE(m.overflowed());
    std::array<RecordBytes, 8> out;
    ASSERT_EQ(m.peek(out), 4u);
    EXPECT_EQ(test::le24(out[0].data()), 2u);
    EXPECT_EQ(test::le24(out[3].data()), 5u);
    // release takes an end position, not a count: three past the oldest removes records 2, 3 and 4
    // and leaves 5.
    m.release(m.oldest() + 3);
    EXPECT_EQ(m.size(), 1u);
    m.release(0);  // releasing what is already gone changes nothing
    EXPECT_EQ(m.size(), 1u);
    // Making room does not clear the overflow flag.
    EXPECT_TRUE(m.overflowed());
}

TEST(Handover, RepeatsAFrameWithFreshStampsUntilItsNumberComesBack) {
    DeviceMemory m;
    RecordHandover h(m);
    EXPECT_EQ(h.nextTransmission(), nullptr);
    for (std::uint32_t i = 0; i < 40; ++i) m.store(record(i));

    // Copied, so that it can be compared with the next transmission.
    const RecordFrame first = *h.nextTransmission();
    EXPECT_EQ(first[1], 33);
    EXPECT_NE(numberOf(first), 0);
    const RecordFrame again = *h.nextTransmission();
    // The stamp starts at byte 497 and the number at byte 500; all before them must repeat
    // exactly.
    EXPECT_TRUE(std::equal(first.begin(), first.begin() + 497, again.begin()));
    EXPECT_NE(test::le24(first.data() + 497), test::le24(again.data() + 497));
    EXPECT_EQ(numberOf(again), numberOf(first));

    h.acknowledge(numberOf(first) + 1);  // a number that is not in flight
    h.acknowledge(0);
    EXPECT_EQ(numberOf(*h.nextTransmission()), numberOf(first));
    EXPECT_EQ(m.size(), 40u);  // records wait until acknowledged

    h.acknowledge(numberOf(first));
    // The whole frame leaves at once: 40 - 33 = 7.
    EXPECT_EQ(m.size(), 7u);
    const RecordFrame second = *h.nextTransmission();
    EXPECT_EQ(second[1], 7);
    EXPECT_EQ(firstRecordOf(second), 33u);
    EXPECT_EQ(numberOf(second), numberOf(first) + 1);
    h.acknowledge(numberOf(second));
    EXPECT_EQ(m.size(), 0u);
    EXPECT_EQ(h.nextTransmission(), nullptr);
}

TEST(Handover, FrameNumbersSkipZeroWhenTheyWrap) {
    DeviceMemory m;
    RecordHandover h(m);
    std::uint16_t last = 0;
    for (int i = 0; i < 65537; ++i) {
        m.store(record(i));
        last = numberOf(*h.nextTransmission());
        ASSERT_NE(last, 0) << i;
        // Without this the same frame would be repeated and its number would never advance.
        h.acknowledge(last);
    }
    EXPECT_EQ(last, 2);  // 1..65535, then 1, 2
}

}  // namespace
}  // namespace vez::sim
