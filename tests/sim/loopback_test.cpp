#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "loopback_client.h"
#include "sim/cell_engine.h"
#include "sim/simulator.h"
#include "test_wire.h"

namespace vez::sim {
namespace {

using namespace std::chrono_literals;
using test::le16;
using test::le24;

std::uint64_t clockOf(const std::vector<std::uint8_t>& status) {
    return le24(status.data() + 2) | (std::uint64_t{le16(status.data() + 5)} << 24);
}

class LoopbackTest : public ::testing::Test {
protected:
    void open(SimulatorConfig config = {}) {
        config.address = "127.0.0.3";
        config.port = 0;
        sim = std::make_unique<Simulator>(config, cellEngines(CellParameters{}, 1));
        sim->listen();
        client = std::make_unique<test::LoopbackClient>(config.address, sim->port());
        ASSERT_TRUE(client->connected());
        poll(0ms);
        ASSERT_TRUE(sim->connected());
    }
    void poll(Simulator::Time t) {
        now = t;
        sim->poll(t);
    }
    // Runs the simulator to `until` in 5 ms steps and returns every byte it sent meanwhile.
    std::vector<std::uint8_t> run(Simulator::Time until) {
        std::vector<std::uint8_t> bytes;
        while (now < until) {
            poll(now + 5ms);
            const auto got = client->receive(0);
            bytes.insert(bytes.end(), got.begin(), got.end());
        }
        return bytes;
    }
    // Sends a packet and lets the simulator take it without advancing time.
    void deliver(const Packet& p) {
        client->send(p);
        const std::size_t before = sim->device().statusFrame()[108];
        for (int i = 0; i < 1000 && sim->device().statusFrame()[108] == before; ++i) poll(now);
    }

    std::unique_ptr<Simulator> sim;
    std::unique_ptr<test::LoopbackClient> client;
    Simulator::Time now{};
};

TEST_F(LoopbackTest, AConnectedClientGetsValidStatusFramesEveryPeriod) {
    open();
    const auto frames = test::scanFrames(run(1000ms));
    EXPECT_EQ(frames.foreign, 0u);
    ASSERT_EQ(frames.status.size(), 11u);  // at 0, 100, ..., 1000 ms
    EXPECT_TRUE(frames.records.empty());
    for (const auto& f : frames.status) EXPECT_EQ(f[1], 21);
    // 100 ms is 15.26 ticks; the clock climbs by 15 or 16 per frame.
    for (std::size_t i = 1; i < frames.status.size(); ++i) {
        const auto step = clockOf(frames.status[i]) - clockOf(frames.status[i - 1]);
        EXPECT_TRUE(step == 15 || step == 16) << step;
    }
}

TEST_F(LoopbackTest, AStartedChannelsRecordsArriveRepeatedUntilAcknowledged) {
    open();
    deliver(test::startPacket(1, 3));  // a point every 0.5 s
    auto frames = test::scanFrames(run(200ms));
    ASSERT_GE(frames.status.size(), 2u);
    EXPECT_EQ(frames.status.back()[10], runningMode(StepType::ChargeCc));
    ASSERT_GE(frames.records.size(), 2u);
    const auto first = frames.records[0];
    const auto second = frames.records[1];
    EXPECT_EQ(first[1], 1);  // the point taken at the start
    EXPECT_TRUE(std::equal(first.begin(), first.begin() + 497, second.begin()));
    EXPECT_NE(le24(first.data() + 497), le24(second.data() + 497));

    deliver(test::acknowledge(le16(first.data() + 500)));
    frames = test::scanFrames(run(now + 20ms));
    EXPECT_TRUE(frames.records.empty());  // nothing more until the next point

    frames = test::scanFrames(run(600ms));
    ASSERT_FALSE(frames.records.empty());
    EXPECT_EQ(le16(frames.records[0].data() + 500), le16(first.data() + 500) + 1);
    EXPECT_EQ(frames.records[0][1], 1);                      // the point of 0.5 s
    EXPECT_EQ(le24(frames.status.back().data() + 112), 1u);  // waiting for its acknowledge
}

// A workstation that drains a full memory takes a frame at its second copy: the next frame
// goes out as soon as the last is acknowledged, not at the last one's next repeat.
TEST_F(LoopbackTest, ANewFrameGoesOutAsSoonAsTheLastIsAcknowledged) {
    open();
    deliver(test::startPacket(1, 0));  // every sample
    const auto frames = test::scanFrames(run(200ms));
    ASSERT_FALSE(frames.records.empty());
    const std::uint16_t number = le16(frames.records.back().data() + 500);
    deliver(test::acknowledge(number));  // at the time of the last repeat
    const auto next = test::scanFrames(client->receive());
    ASSERT_FALSE(next.records.empty());
    EXPECT_EQ(le16(next.records[0].data() + 500), number + 1);
}

TEST_F(LoopbackTest, ForeignBytesGoAheadOfEveryFrameAndFramesStayWhole) {
    SimulatorConfig config;
    config.faults.foreignBytes = 300;
    open(config);
    const auto frames = test::scanFrames(run(300ms));
    EXPECT_EQ(frames.status.size(), 4u);
    EXPECT_EQ(frames.foreign, 4u * 300u);
}

TEST_F(LoopbackTest, ASplitFrameArrivesInTwoPartsAndStaysValid) {
    SimulatorConfig config;
    config.faults.splitEvery = 1;
    open(config);
    EXPECT_EQ(client->receive().size(), 64u);
    poll(10ms);
    EXPECT_TRUE(client->receive(0).empty());
    poll(25ms);
    const auto rest = client->receive();
    EXPECT_EQ(rest.size(), 64u);
}

TEST_F(LoopbackTest, DropAfterClosesEachConnectionAndANewOneIsServed) {
    SimulatorConfig config;
    config.faults.dropAfterFrames = 3;
    open(config);
    const auto frames = test::scanFrames(run(500ms));
    EXPECT_EQ(frames.status.size(), 3u);
    EXPECT_TRUE(client->closedByPeer());
    EXPECT_FALSE(sim->connected());

    client = std::make_unique<test::LoopbackClient>("127.0.0.3", sim->port());
    EXPECT_EQ(test::scanFrames(run(600ms)).status.size(), 1u);
}

TEST_F(LoopbackTest, SilentAfterKeepsTheConnectionButSendsNothing) {
    SimulatorConfig config;
    config.faults.silentAfterFrames = 2;
    open(config);
    EXPECT_EQ(test::scanFrames(run(3000ms)).status.size(), 2u);
    EXPECT_FALSE(client->closedByPeer());
    EXPECT_TRUE(sim->connected());
}

TEST_F(LoopbackTest, TheDeviceClockRunsSpeedTimesFasterAndCanRestart) {
    SimulatorConfig config;
    config.speed = 1000;
    config.faults.restartClockAt = 150.0;
    open(config);
    const auto frames = test::scanFrames(run(200ms));
    ASSERT_EQ(frames.status.size(), 3u);
    // 100 ms on the connection are 100 s of device time.
    EXPECT_NEAR(static_cast<double>(clockOf(frames.status[1])) * kTickSeconds, 100.0, 0.01);
    EXPECT_NEAR(static_cast<double>(clockOf(frames.status[2])) * kTickSeconds, 50.0, 5.01);
}

}  // namespace
}  // namespace vez::sim
