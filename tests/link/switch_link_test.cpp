/*
 * Checks the link to the relay switch: the frames in both directions and their exchange over a
 * loopback socket. The selection in the Station is turned into a relay word, and each valid report
 * is stored and answered with a command frame carrying that word. Only a read of exactly one
 * report counts, so the socket tests wait for complete data before servicing the link. The last
 * test runs the switch together with the analyzer in one poll tick.
 */
#include <gtest/gtest.h>

#include <vector>

#include "frame_builder.h"
#include "link/frame_scan.h"
#include "link/poll_loop.h"
#include "link/switch_link.h"
#include "loopback_peer.h"
#include "platform/posix_tcp_channel.h"

namespace vez {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Builds a report as the switch sends it: type 100, counter and relay word low byte first, then
// three check bytes. The first is 1 plus the sum of the five bytes, modulo 256; the others are one
// and two higher.
Bytes report(std::uint16_t counter, std::uint16_t relays) {
    Bytes f = {100, static_cast<std::uint8_t>(counter), static_cast<std::uint8_t>(counter >> 8),
               static_cast<std::uint8_t>(relays), static_cast<std::uint8_t>(relays >> 8)};
    const auto s = static_cast<std::uint8_t>(1 + f[0] + f[1] + f[2] + f[3] + f[4]);
    for (int k = 0; k < 3; ++k) f.push_back(static_cast<std::uint8_t>(s + k));
    return f;
}

TEST(SwitchFrames, WantedWordsAndTheirCommandFrames) {
    struct Case { SwitchSelection selection; std::uint16_t word; Bytes frame; };
    // Each selection number picks one bit, and 0 picks none. The first uses bits 0 to 7, the
    // second starts at bit 8 and the third at bit 11: {8, 3, 2} is 0x80 + 0x400 + 0x1000 = 0x1480.
    // An empty frame means that only the word is checked.
    for (const Case& c : std::vector<Case>{
             {{0, 0, 0}, 0x0000, {0x37, 0x00, 0x00, 0x38, 0x39, 0x3A, 0x3B, 0x3C}},
             {{1, 1, 1}, 0x0901, {0x37, 0x01, 0x09, 0x42, 0x43, 0x44, 0x45, 0x46}},
             {{8, 3, 2}, 0x1480, {}},
             {{3, 2, 0}, 0x0204, {}}}) {
        const std::uint16_t word = wantedRelayState(c.selection);
        EXPECT_EQ(word, c.word);
        if (!c.frame.empty()) {
            const SwitchFrame f = switchCommandFrame(word);
            EXPECT_EQ(Bytes(f.begin(), f.end()), c.frame);
        }
    }
}

TEST(SwitchFrames, OnlyAReadOfExactlyOneValidReportCounts) {
    const Bytes good = {0x64, 0x0A, 0x00, 0x01, 0x09, 0x79, 0x7A, 0x7B};
    EXPECT_EQ(report(10, 0x0901), good);
    EXPECT_TRUE(isSwitchStatusFrame(good.data(), good.size()));
    Bytes twice = good;
    twice.insert(twice.end(), good.begin(), good.end());
    EXPECT_FALSE(isSwitchStatusFrame(twice.data(), twice.size()));
    EXPECT_FALSE(isSwitchStatusFrame(good.data(), 7));
    // One flipped bit in the type byte or in any of the three check bytes must be enough to refuse
    // the report.
    for (std::size_t at : {0u, 5u, 6u, 7u}) {
        Bytes bad = good;
        bad[at] ^= 1;
        EXPECT_FALSE(isSwitchStatusFrame(bad.data(), bad.size())) << at;
    }
}

class SwitchLink : public ::testing::Test {
protected:
    void SetUp() override {
        station.switchConnection.address = "127.0.0.1";
        station.switchConnection.port = peer.port();
        connectSwitch(station, channel);
        ASSERT_TRUE(peer.accept());
    }
    void feed(const Bytes& bytes) {
        peer.send(bytes);
        // Servicing the link before all bytes are in would read a partial report, which is
        // refused.
        ASSERT_EQ(channel.waitForBytes(bytes.size(), 2000), bytes.size());
        serviceSwitch(station, channel);
    }
    test::LoopbackPeer peer;
    Station station;
    PosixTcpChannel channel;
};

TEST_F(SwitchLink, AReportIsTakenAndAnsweredWithTheWantedRelays) {
    station.switchSelection = {2, 1, 2};
    feed(report(10, 0x0901));
    EXPECT_TRUE(station.switchState.switchLinkUp);
    EXPECT_EQ(station.switchState.counter, 10);
    EXPECT_EQ(station.switchState.relayStateReported, 0x0901);
    EXPECT_EQ(station.switchState.relayStateWanted, 0x1102);
    const SwitchFrame expected = switchCommandFrame(0x1102);
    EXPECT_EQ(peer.receive(8), Bytes(expected.begin(), expected.end()));
}

TEST_F(SwitchLink, TwoReportsInOneReadAreIgnoredAndTheNextOneAnswered) {
    Bytes two = report(1, 0x0001);
    const Bytes second = report(2, 0x0002);
    two.insert(two.end(), second.begin(), second.end());
    feed(two);
    EXPECT_FALSE(station.switchState.switchLinkUp);
    EXPECT_EQ(station.switchState.relayStateReported, 0);
    // The 16 refused bytes must have been consumed, otherwise this report would be read together
    // with them and refused as well.
    feed(report(3, 0x0004));
    EXPECT_EQ(station.switchState.counter, 3) << "the first answer is for the lone report";
    const SwitchFrame none = switchCommandFrame(0);
    EXPECT_EQ(peer.receive(8), Bytes(none.begin(), none.end()));
}

// Unlike the analyzer's, a silent switch link keeps its socket.
TEST_F(SwitchLink, SilenceTakesItDownWithoutClosingTheSocket) {
    feed(report(1, 0));
    // switchTestTick is given only the station, so it can mark the link as down but has no channel
    // to close.
    for (int i = 0; i < 26; ++i) switchTestTick(station);
    EXPECT_FALSE(station.switchState.switchLinkUp);
    EXPECT_TRUE(channel.isOpen());
}

TEST(SwitchLinkInThePollTick, TheSwitchIsServedAfterTheAnalyzer) {
    test::LoopbackPeer analyzerPeer, switchPeer;
    Station s;
    PosixTcpChannel analyzer, sw;
    s.analyzer.port = analyzerPeer.port();
    s.switchConnection.address = "127.0.0.1";
    s.switchConnection.port = switchPeer.port();
    connectAnalyzer(s, analyzer);
    connectSwitch(s, sw);
    // pollTick receives only the analyzer channel. Installing the switch is what lets the same
    // tick reach the second channel, so it has to come before the tick.
    installSwitch(s, sw);
    ASSERT_TRUE(analyzerPeer.accept());
    ASSERT_TRUE(switchPeer.accept());
    analyzerPeer.send(test::StatusFrameBuilder().deviceType(21).clock(5).build());
    switchPeer.send(report(7, 0x0100));
    // Both frames must have arrived before the tick, because one single tick is expected to serve
    // both links.
    ASSERT_EQ(analyzer.waitForBytes(128, 2000), 128u);
    ASSERT_EQ(sw.waitForBytes(8, 2000), 8u);
    FrameScanner scanner;
    pollTick(s, analyzer, scanner);
    EXPECT_TRUE(s.device.linkUp);
    EXPECT_TRUE(s.switchState.switchLinkUp);
    EXPECT_EQ(s.switchState.relayStateReported, 0x0100);
    EXPECT_EQ(analyzerPeer.packets(1).size(), 1u);
    EXPECT_EQ(switchPeer.receive(8).size(), 8u);
}

}  // namespace
}  // namespace vez
