/*
 * Feeds a simulated device the packets a workstation would send, moves its time forward and checks
 * the status and record frames it answers with, along with the number of records its memory holds.
 * No test waits on real time: advanceTo takes a count of ticks, 153 of them just over a second, so
 * the expected record counts are exact. Packets number channels from 1, while the status helper
 * counts from 0.
 */
#include "sim/device.h"

#include <gtest/gtest.h>

#include <vector>

#include "sim/cell_engine.h"
#include "test_wire.h"

namespace vez::sim {
namespace {

class DeviceTest : public ::testing::Test {
protected:
    // The header is read first and handed over beside the raw bytes, so p has to be a packet that
    // readPacket recognises.
    void receive(const Packet& p) { device.receive(*readPacket(p.data()), p.data()); }
    // With c counted from 0, channel 3 of a packet is statusMode(2), status byte 12.
    std::uint8_t statusMode(std::size_t c) { return device.statusFrame()[10 + c]; }

    Device device{DeviceConfig{}, cellEngines(CellParameters{}, 1)};
};

TEST_F(DeviceTest, StartsIdleAndAProgramWithTheStartFlagLeavesIdle) {
    for (std::size_t c = 0; c < 8; ++c) EXPECT_EQ(statusMode(c), kModeIdle) << c;
    receive(test::startPacket(3));
    EXPECT_EQ(statusMode(2), runningMode(StepType::ChargeCc));
    EXPECT_EQ(device.statusFrame()[42 + 2], 3);  // the step that runs
    EXPECT_EQ(statusMode(1), kModeIdle);
}

TEST_F(DeviceTest, ARunningChannelRecordsAPointEveryDataPeriod) {
    receive(test::startPacket(1, 4));  // one point per second
    device.advanceTo(10 * 153);        // a little over 10 s
    // Eleven and not ten, since the point at the start counts too: 0 s, 1 s and so on to 10 s.
    EXPECT_EQ(device.memory().size(), 11u);
    const RecordFrame f = *device.nextRecordTransmission();
    EXPECT_EQ(f[1], 11);
    // Records begin at byte 2 of the frame; within a record the cycle fills offsets 0 to 2 and the
    // mode sits at offset 4.
    EXPECT_EQ(f[2 + 4], runningMode(StepType::ChargeCc));
    EXPECT_EQ(test::le24(f.data() + 2), 1u);  // cycle 1 of the first record
}

TEST_F(DeviceTest, StopPacketsReturnToIdleAndPointsStop) {
    receive(test::startPacket(2));
    device.advanceTo(153);
    receive(test::stopPacket(2));
    EXPECT_EQ(statusMode(1), kModeIdle);
    // Counted after the stop, so that the nine further seconds must add nothing.
    const std::size_t stored = device.memory().size();
    device.advanceTo(1530);
    EXPECT_EQ(device.memory().size(), stored);
}

TEST_F(DeviceTest, AProgramForABusyChannelIsIgnored) {
    receive(test::calibrationPacket(4, 90, 1234));
    EXPECT_EQ(statusMode(3), 90);
    receive(test::startPacket(4));
    EXPECT_EQ(statusMode(3), 90);
    // The busy mode refuses a program but still obeys a stop.
    receive(test::stopPacket(4));
    EXPECT_EQ(statusMode(3), kModeIdle);
}

TEST_F(DeviceTest, SlavesRunUnderTheirMasterAndStopWithIt) {
    receive(test::startPacket(2, 4, 0b11001111));  // channels 3 and 4 parallel to 2
    EXPECT_EQ(device.statusFrame()[9], 0b11001111);
    for (std::size_t c : {1u, 2u, 3u}) EXPECT_NE(statusMode(c), kModeIdle) << c;
    EXPECT_EQ(statusMode(4), kModeIdle);
    device.advanceTo(153 * 3 + 1);          // samples fall on even ticks
    // Tick 460 is just past 3 s, so one channel has points at 0, 1, 2 and 3 s; three recording
    // channels would give 12.
    EXPECT_EQ(device.memory().size(), 4u);  // only the master records
    receive(test::stopPacket(2));
    for (std::size_t c : {1u, 2u, 3u}) EXPECT_EQ(statusMode(c), kModeIdle) << c;
}

TEST_F(DeviceTest, PacketsForChannelsTheModelLacksAreIgnored) {
    Device one{DeviceConfig{.model = Model::Dev01}, cellEngines(CellParameters{}, 1)};
    const Packet p = test::startPacket(2);
    one.receive(*readPacket(p.data()), p.data());
    EXPECT_EQ(one.statusFrame()[1], 19);
    EXPECT_EQ(one.statusFrame()[11], 0);  // an empty slot
}

TEST_F(DeviceTest, ClockRunsOnFortyBitsAndRestartsFromZero) {
    // The first tick count that needs a fifth clock byte, status byte 6.
    device.advanceTo(std::uint64_t{1} << 32);
    StatusFrame f = device.statusFrame();
    EXPECT_EQ(f[6], 1);
    EXPECT_EQ(test::le24(f.data() + 115), (1u << 19));  // operating units of 8192 ticks
    device.restartClock();
    // The argument still counts from before the restart, so 2^32 + 7 leaves the restarted clock at
    // 7.
    device.advanceTo((std::uint64_t{1} << 32) + 7);
    f = device.statusFrame();
    EXPECT_EQ(f[2], 7);
    EXPECT_EQ(f[6], 0);
    EXPECT_EQ(test::le24(f.data() + 115), (1u << 19));  // the operating time goes on
}

TEST_F(DeviceTest, MemoryFlagsAndWaitingCountFollowTheMemory) {
    Device small{DeviceConfig{.memoryCapacity = 8}, cellEngines(CellParameters{}, 1)};
    const Packet p = test::startPacket(1, 0);  // every sample
    small.receive(*readPacket(p.data()), p.data());
    small.advanceTo(kSampleTicks * 4);
    StatusFrame f = small.statusFrame();
    // Four records are half of the capacity of 8 and set 0x80 alone; 0x40 joins once more samples
    // have come than fit.
    EXPECT_EQ(f[7] & 0xC0, 0x80);
    EXPECT_EQ(test::le24(f.data() + 112), 4u);
    small.advanceTo(kSampleTicks * 20);
    f = small.statusFrame();
    EXPECT_EQ(f[7] & 0xC0, 0xC0);
    EXPECT_EQ(test::le24(f.data() + 112), 8u);
    EXPECT_EQ(f[7] & 1, 1);  // the option flag
}

// The truth sink hears of a release only when a frame really leaves the memory.
struct Releases : PointSink {
    // Each entry is one past the last record released: 33 stands for records 0 to 32.
    std::vector<std::uint64_t> ends;
    void store(const MeasuredPoint&) override {}
    void stepEnded(const StepTotals&) override {}
    void released(std::uint64_t end) override { ends.push_back(end); }
};

TEST_F(DeviceTest, AcknowledgePacketsReleaseTheFrameInFlight) {
    Releases truth;
    device.setTruth(&truth);
    receive(test::startPacket(1));
    device.advanceTo(153 * 40);
    const std::uint16_t number = test::le16(device.nextRecordTransmission()->data() + 500);
    receive(test::acknowledge(number + 1));  // not the frame in flight
    EXPECT_TRUE(truth.ends.empty());
    receive(test::acknowledge(number));
    receive(test::acknowledge(number));  // again: nothing more leaves
    // Just over 40 s gives 41 points; one frame takes 33 of them, so 8 stay.
    EXPECT_EQ(device.memory().size(), 41u - 33u);
    EXPECT_EQ(truth.ends, std::vector<std::uint64_t>{33});
    EXPECT_EQ(device.statusFrame()[108], 4);  // packets taken: program and three acknowledges
}

}  // namespace
}  // namespace vez::sim
