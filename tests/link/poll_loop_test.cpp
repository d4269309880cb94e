/*
 * Runs the analyzer link over a real loopback socket and checks what each poll tick decodes and
 * sends back. A test feeds frames through the peer, pollTick reads them, updates the Station and
 * sends one packet, and the test reads that packet back to see which request was served. Clock
 * values rise from frame to frame unless a repeat is intended, because a status frame with an old
 * clock is not decoded. The tests at the end call the link timer, reconnection and connection
 * controls directly, without pollTick.
 */
#include <gtest/gtest.h>

#include "frame_builder.h"
#include "link/frame_scan.h"
#include "link/poll_loop.h"
#include "loopback_peer.h"
#include "platform/posix_tcp_channel.h"

namespace vez {
namespace {

using Bytes = std::vector<std::uint8_t>;
using test::StatusFrameBuilder;

Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Bytes 10 to 17 carry the modes of the eight channels. The default 1 is the idle mode, which
// makes the loop drop pending stop requests; tests that need a running channel pass another value.
Bytes status(std::uint64_t clock, std::uint8_t modeOfAll = 1) {
    StatusFrameBuilder b;
    b.deviceType(21).clock(clock);
    for (int c = 0; c < 8; ++c) b.byte(10 + c, modeOfAll);
    return b.build();
}

// Packet kind as the analyzer tells them apart: Flgs and ChNm.
struct Sent {
    int flags, channel;
    unsigned key;
};
// Bytes 8 and 9 are the key: the frame number in an acknowledge, the service value in a
// calibration packet.
Sent describe(const Bytes& p) { return {p[2], p[1], unsigned(p[8] | p[9] << 8)}; }

class PollLoop : public ::testing::Test {
protected:
    void SetUp() override {
        station.analyzer.port = peer.port();
        connectAnalyzer(station, channel);
        ASSERT_TRUE(peer.accept());
    }
    void feed(const Bytes& bytes) {
        peer.send(bytes);
        // TCP may deliver the bytes in pieces. Waiting for all of them before the single tick lets
        // the tests rely on what arrives together. A failed ASSERT leaves only this helper, not
        // the test that called it.
        ASSERT_EQ(channel.waitForBytes(bytes.size(), 2000), bytes.size());
        pollTick(station, channel, scanner);
    }
    std::vector<Sent> replies(std::size_t n) {
        std::vector<Sent> out;
        for (const Bytes& p : peer.packets(n)) out.push_back(describe(p));
        return out;
    }
    // Proves that nothing else was sent before: the next reply must be an acknowledge.
    void expectOnlyAcknowledgeNext(std::uint64_t clock) {
        feed(status(clock));
        auto r = replies(1);
        ASSERT_EQ(r.size(), 1u);
        EXPECT_EQ(r[0].flags, 0);
        EXPECT_EQ(r[0].channel, 0);
    }

    test::LoopbackPeer peer;
    Station station;
    PosixTcpChannel channel;
    FrameScanner scanner;
};

TEST_F(PollLoop, TwoStatusFramesInOneReadGetOneReplyAndBothAreDecoded) {
    station.channels[1].mode = 11;
    station.channels[1].stopRepeats = 5;
    feed(status(10, 11) + status(20, 11));
    EXPECT_EQ(station.device.clockTicks, 20u);
    EXPECT_TRUE(station.device.linkUp);
    EXPECT_EQ(station.device.linkTestTicks, 0);
    auto r = replies(1);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].flags, 1);
    EXPECT_EQ(r[0].channel, 2);
    // Both frames show the channel running, so a reply for each frame would have taken the count
    // from 5 to 3.
    EXPECT_EQ(station.channels[1].stopRepeats, 4) << "only the packet actually sent counts";
}

TEST_F(PollLoop, ARepeatedStatusFrameStillRefreshesTheLinkAndGetsAReply) {
    feed(status(10));
    replies(1);
    station.device.linkTestTicks = 7;
    // The frame itself says mode 1, so 99 can survive only if the repeated frame is not decoded.
    station.channels[0].mode = 99;
    feed(status(10));
    EXPECT_EQ(station.channels[0].mode, 99) << "not decoded again";
    EXPECT_EQ(station.device.linkTestTicks, 0);
    EXPECT_EQ(replies(1).size(), 1u);
}

TEST_F(PollLoop, ProgramRequestIsSentWhileTheChannelIsIdleAndDroppedOnceItRuns) {
    station.programSet.selected = 2;
    station.requests.programRepeats = 50;
    station.requests.programFlags = 4;
    feed(status(10, 1));
    auto r = replies(1);
    ASSERT_EQ(r.size(), 1u);
    // Flags 6 are the requested 4 combined with 2, the mark of a program packet. The selected
    // channel counts from 0 but the packet's channel from 1, so 2 goes out as 3.
    EXPECT_EQ(r[0].flags, 6);
    EXPECT_EQ(r[0].channel, 3);
    EXPECT_EQ(station.requests.programRepeats, 49);
    feed(status(20, 10));  // the channel left idle
    EXPECT_EQ(station.requests.programRepeats, 0);
    EXPECT_EQ(replies(1)[0].flags, 0);
}

TEST_F(PollLoop, StopRequestsForAnIdleChannelAreDroppedUnsent) {
    station.channels[4].stopRepeats = 50;
    expectOnlyAcknowledgeNext(10);
    EXPECT_EQ(station.channels[4].stopRepeats, 0);
}

TEST_F(PollLoop, ServiceRequestsWithoutAChannelRunDownWithoutPackets) {
    station.requests.serviceRepeats = 3;
    station.requests.serviceChannel = 0;
    expectOnlyAcknowledgeNext(10);
    EXPECT_EQ(station.requests.serviceRepeats, 2);
    station.requests.serviceOneShot = true;
    expectOnlyAcknowledgeNext(20);
    EXPECT_FALSE(station.requests.serviceOneShot);
}

TEST_F(PollLoop, CalibrationPacketsGoUntilTheChannelReportsTheCode) {
    station.requests.serviceChannel = 2;
    station.requests.serviceCode = 85;
    station.requests.serviceValue = 300;
    station.requests.serviceRepeats = 50;
    feed(status(10));
    auto r = replies(1);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].flags, 128);
    EXPECT_EQ(r[0].channel, 2);
    EXPECT_EQ(r[0].key, 300u);
    // All channels now report mode 85, the requested code, which ends the request at once instead
    // of letting the remaining repeats run down.
    feed(status(20, 85));
    EXPECT_EQ(station.requests.serviceRepeats, 0);
    EXPECT_EQ(replies(1)[0].flags, 0);
}

TEST_F(PollLoop, RequestsAreServedInTheirFixedOrder) {
    station.requests.programRepeats = 1;
    station.requests.serviceChannel = 1;
    station.requests.serviceCode = 90;
    station.requests.serviceRepeats = 1;
    station.requests.serviceOneShot = true;
    // Mode 12 means running, so the program request is dropped and the repeated service request
    // gives the first 128. The one-shot gives the 128 of the next tick, ahead of the stop for
    // channel 8; after that no request is left and two acknowledges follow.
    feed(status(10, 12));
    EXPECT_EQ(replies(1).at(0).flags, 128);
    EXPECT_TRUE(station.requests.serviceOneShot) << "waits for a tick with nothing sent";
    station.channels[7].stopRepeats = 1;
    station.requests.programRepeats = 1;  // the channel runs: dropped
    std::vector<int> flags;
    for (std::uint64_t clock : {20, 30, 40, 50}) {
        feed(status(clock, 12));
        flags.push_back(replies(1).at(0).flags);
    }
    EXPECT_EQ(flags, (std::vector<int>{128, 1, 0, 0})) << "the one-shot, then the stop";
}

TEST_F(PollLoop, RecordFramesAreDecodedFromTheirSecondArrivalAndAcknowledged) {
    int points = 0;
    station.hooks.processMeasuredPoint = [&](Station& s, const MeasuredPoint&) {
        // The number to acknowledge is set here, by the hook, while the points are decoded. Since
        // the tick replies after decoding, the third reply already carries 41. The fourth still
        // does, because frame 42 has only been stored.
        ++points;
        s.device.ackFrameNumber = s.device.decodingFrameNumber;
    };
    const std::vector<test::Record> recs(3);
    feed(test::recordFrame(recs, 41, 1));
    EXPECT_EQ(points, 0) << "first arrival is only stored";
    feed(test::recordFrame(recs, 41, 1));
    EXPECT_EQ(points, 0) << "same stamp: not new";
    feed(test::recordFrame(recs, 41, 2));
    EXPECT_EQ(points, 3);
    feed(test::recordFrame(recs, 42, 3));
    EXPECT_EQ(points, 3) << "another frame number is a first arrival";
    auto r = peer.packets(4);
    ASSERT_EQ(r.size(), 4u);
    EXPECT_EQ(describe(r[2]).key, 41u);
    EXPECT_EQ(describe(r[3]).key, 41u);
}

TEST_F(PollLoop, ForeignBytesAreSkippedAndShortOrCutFramesIgnored) {
    Bytes junk(300, 0x05);
    junk[7] = 1;
    feed(junk + status(10) + Bytes(77, 0xA5));
    EXPECT_EQ(station.device.clockTicks, 10u);
    EXPECT_EQ(replies(1).size(), 1u);

    Bytes cut = status(20);
    cut.resize(100);
    feed(cut);  // below 128 bytes: ignored
    // A status frame has 128 bytes. After 100 zeros the cut leaves only 100 bytes of it, although
    // the read as a whole is long enough to be scanned.
    Bytes cutLonger = Bytes(100, 0) + status(30);
    cutLonger.resize(200);
    feed(cutLonger);  // a frame cut by the end of the read fails its sums
    EXPECT_EQ(station.device.clockTicks, 10u);
}

TEST_F(PollLoop, ARecordFrameRightAfterAStatusFrameIsFound) {
    int points = 0;
    station.hooks.processMeasuredPoint = [&](Station&, const MeasuredPoint&) { ++points; };
    const Bytes rec = test::recordFrame(std::vector<test::Record>(2), 9, 5);
    station.lastRecordFrame[0] = 0;
    // Frame 9 comes twice in the same read with stamps 4 and 5, so the second copy counts as its
    // second arrival and yields its two points.
    feed(status(10) + test::recordFrame(std::vector<test::Record>(2), 9, 4) + rec);
    EXPECT_EQ(points, 2);
    EXPECT_EQ(replies(1).size(), 1u) << "one packet per tick";
}

// Beyond the rules both links share: a lost analyzer link forgets the device clock and the
// frame to acknowledge, and closes the connection.
TEST(LinkTest, ALostLinkForgetsTheClockAndTheAcknowledgement) {
    test::LoopbackPeer peer;
    Station s;
    PosixTcpChannel ch;
    ch.open("127.0.0.1", peer.port());
    ASSERT_TRUE(peer.accept());
    s.device.linkUp = true;
    s.device.linkTestTicks = 0;
    // Clearing this value matters when the device restarts: its clock then begins lower, and with
    // the old value kept its status frames would be ignored as outdated.
    s.device.previousClockTicks = 77;
    s.device.ackFrameNumber = 5;
    for (int i = 0; i < 26; ++i) linkTestTick(s, ch);
    EXPECT_FALSE(s.device.linkUp);
    EXPECT_EQ(s.device.previousClockTicks, 0u);
    EXPECT_EQ(s.device.ackFrameNumber, 0);
    EXPECT_FALSE(ch.isOpen());
}

TEST(LinkTest, ReconnectionReachesAListeningAnalyzer) {
    test::LoopbackPeer peer;
    Station s;
    PosixTcpChannel ch;
    // Only the port is set, so the default analyzer address has to reach this machine.
    s.analyzer.port = peer.port();
    s.analyzer.reconnectTimerEnabled = true;
    reconnectTick(s, ch);
    EXPECT_TRUE(peer.accept());
    EXPECT_EQ(s.device.connectAttempts, 1);
    // A test tick in the same pass leaves the new connection its chance to answer; the
    // next one closes it when no frame came.
    linkTestTick(s, ch);
    EXPECT_TRUE(ch.isOpen());
    linkTestTick(s, ch);
    EXPECT_FALSE(ch.isOpen());
    EXPECT_EQ(s.device.linkTestTicks, 25);
}

TEST(LinkControls, LockedWhileAutomaticConnectionIsOn) {
    Station s;
    PosixTcpChannel ch;
    setAnalyzerAutoConnect(s, true);
    ConnectionControlsView v = analyzerControlsView(s);
    // Joining the three with "or" under EXPECT_FALSE requires every control to be disabled; the
    // "and" below requires every one to be enabled.
    EXPECT_FALSE(v.connectEnabled || v.disconnectEnabled || v.addressEnabled);
    s.device.connectAttempts = 9;
    setAnalyzerAutoConnect(s, false);
    EXPECT_EQ(s.device.connectAttempts, 0);
    v = analyzerControlsView(s);
    EXPECT_TRUE(v.connectEnabled && v.disconnectEnabled && v.addressEnabled);
    s.device.linkUp = true;
    s.device.connectAttempts = 4;
    disconnectAnalyzer(s, ch);
    EXPECT_FALSE(s.device.linkUp);
    EXPECT_EQ(s.device.connectAttempts, 0);
}

}  // namespace
}  // namespace vez
