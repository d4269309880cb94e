/*
 * Runs the workstation's station against a simulated analyzer on a loopback address, in simulated
 * time that moves as a test advances the bench. The tests raise a program or stop request on the
 * station, advance until the state reported back matches, and compare the result with what the
 * simulator itself counted or stored. Points reach the intake through a hook that also
 * acknowledges their frame, so it is installed before a program starts. The analyzer's waiting
 * records are drained before points are compared.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "link/units.h"
#include "point_check.h"
#include "sim_bench.h"

namespace vez {
namespace {

using test::PointIntake;
using test::SimBench;
using test::simConfig;

// A short cycling program on channel `c`: charge, rest, discharge, rest, `cycles` times.
void loadCyclingProgram(Station& s, int c, int cycles) {
    // The steps go straight into the device form without prepareProgram, so the cycle count, point
    // period and unset limits are filled in here too. Nothing starts yet: the caller raises
    // programRepeats afterwards.
    DeviceProgram& p = s.deviceSteps[c];
    p[3] = {.typeCode = 1, .p1 = 1.0, .p2 = 4.15, .p3 = 900};
    p[4] = {.typeCode = 8, .p3 = 60};
    p[5] = {.typeCode = 4, .p1 = -1.0, .p2 = 3.2, .p3 = 900};
    p[6] = {.typeCode = 8, .p3 = 60};
    s.requests.cycles[c] = cycles;
    s.requests.dataPeriodCode = 4;  // one point a second
    s.requests.voltageMin = s.requests.voltageMax = notSet;
    s.requests.chargeCurrentMax = s.requests.dischargeCurrentMax = notSet;
    // programRepeats carries no channel number, so the selection has to name c before a caller
    // raises it.
    s.programSet.selected = c;
}

TEST(LinkWithSimulator, ComesUpAndAnswersEveryTickWithAtMostOnePacketThatTheAnalyzerTakes) {
    SimBench bench(simConfig("127.0.0.2"));
    ASSERT_TRUE(bench.advanceUntil([&] { return bench.station.device.linkUp; }, 2000));
    const std::uint64_t clockAtUp = bench.station.device.clockTicks;
    EXPECT_LE(bench.advance(5000), 1);
    const DeviceState& d = bench.station.device;
    EXPECT_TRUE(d.linkUp);
    EXPECT_EQ(d.deviceType, 21);
    EXPECT_EQ(d.channelCount, 8);
    EXPECT_NEAR(static_cast<double>(d.clockTicks - clockAtUp) * kTickSeconds, 5.0, 0.2);
    EXPECT_NEAR(d.meanPeriod, 0.1, 0.01);
    for (const ChannelState& ch : bench.station.channels) EXPECT_EQ(ch.mode, kModeIdle);
    // The analyzer counts the packets it accepted; none was lost or garbled on the way.
    EXPECT_GE(bench.analyzer.packets, 50);
    EXPECT_NEAR(static_cast<double>(d.linkQualityA), static_cast<double>(bench.analyzer.packets), 11);
}

TEST(LinkWithSimulator, ProgramAndStopRequestsEndOnceTheChannelReportsTheWantedState) {
    SimBench bench(simConfig("127.0.0.2"));
    PointIntake intake;
    intake.install(bench.station);
    Station& s = bench.station;
    ASSERT_TRUE(bench.advanceUntil([&] { return s.device.linkUp; }, 2000));
    loadCyclingProgram(s, 2, 3);
    s.requests.programRepeats = 50;
    ASSERT_TRUE(bench.advanceUntil([&] { return s.channels[2].mode != kModeIdle; }, 2000));
    // The wait above returns as soon as the mode changes; the extra 300 ms let the station react
    // before its repeat count is read.
    bench.advance(300);
    EXPECT_EQ(s.requests.programRepeats, 0) << "no program packet once the channel runs";
    EXPECT_GT(s.channels[2].mode, 2);
    // Stopping before a point has arrived could leave the final comparison with two empty lists,
    // which would pass.
    ASSERT_TRUE(bench.advanceUntil([&] { return !intake.points.empty(); }, 5000));

    s.channels[2].stopRepeats = 50;
    ASSERT_TRUE(bench.advanceUntil([&] { return s.channels[2].mode == kModeIdle; }, 3000));
    bench.advance(300);
    EXPECT_EQ(s.channels[2].stopRepeats, 0) << "no stop packet once the channel is idle";
    ASSERT_TRUE(bench.advanceUntil([&] { return s.device.recordsWaiting == 0; }, 10000));
    bench.advance(500);
    test::expectSamePoints(intake.points, bench.truth.points);
}

TEST(LinkWithSimulator, SilenceTakesTheLinkDownAndReconnectionBringsItBack) {
    auto config = simConfig("127.0.0.2");
    config.faults.silentAfterFrames = 20;  // per connection: a new one talks again
    SimBench bench(config);
    Station& s = bench.station;
    ASSERT_TRUE(bench.advanceUntil([&] { return s.device.linkUp; }, 2000));
    std::int64_t lastFrame = bench.now();
    ASSERT_TRUE(bench.advanceUntil(
        [&] {
            // lastFrame follows the clock while the counter reads 0, so it ends at the last such
            // moment. The link must then drop 2350 to 2650 ms later.
            if (s.device.linkTestTicks == 0) lastFrame = bench.now();
            return !s.device.linkUp;
        },
        8000));
    EXPECT_NEAR(static_cast<double>(bench.now() - lastFrame), 2500, 150);
    EXPECT_EQ(s.device.previousClockTicks, 0u);
    EXPECT_TRUE(s.analyzer.reconnectTimerEnabled);
    ASSERT_TRUE(bench.advanceUntil([&] { return s.device.linkUp; }, 3000));
    EXPECT_FALSE(s.analyzer.reconnectTimerEnabled);
    EXPECT_EQ(s.device.connectAttempts, 0);
}

TEST(LinkWithSimulator, DroppedConnectionsForeignBytesAndSplitFramesLoseNoPoint) {
    auto config = simConfig("127.0.0.2");
    config.speed = 40;
    config.faults.dropAfterFrames = 400;
    config.faults.foreignBytes = 37;
    config.faults.splitEvery = 3;
    SimBench bench(config);
    PointIntake intake;
    intake.install(bench.station);
    Station& s = bench.station;
    ASSERT_TRUE(bench.advanceUntil([&] { return s.device.linkUp; }, 2000));
    loadCyclingProgram(s, 0, 3);
    s.requests.programRepeats = 50;
    ASSERT_TRUE(bench.advanceUntil([&] { return s.channels[0].mode == 2; }, 600000))
        << "the test ends in the analyzer";
    // Connections drop after 400 frames, so an empty backlog is accepted only together with a live
    // link.
    ASSERT_TRUE(bench.advanceUntil(
        [&] { return s.device.linkUp && s.device.recordsWaiting == 0; }, 120000));
    bench.advance(1000);
    // At one point a second this is over 3000 s of test, or more than 75 s of bench time at speed
    // 40, inside the 600 s limit above.
    ASSERT_GT(bench.truth.points.size(), 3000u);
    EXPECT_EQ(bench.truth.points.back().mode, 2) << "the END point";
    test::expectSamePoints(intake.points, bench.truth.points);
}

}  // namespace
}  // namespace vez
