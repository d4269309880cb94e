/*
 * Runs the Qt socket channel against a loopback peer in the same process. One test drives the real
 * poll tick from an incoming status frame to the reply on the wire; the other checks that a
 * missing, dropped or closed connection yields no data and no error. Socket events are handled
 * only while Qt's event loop runs, so the tests have to pump it themselves between steps.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <memory>

#include "link/frame_scan.h"
#include "link/frame_builder.h"
#include "link/loopback_peer.h"
#include "link/poll_loop.h"
#include "platform/qt_tcp_channel.h"

namespace vez {
namespace {

class QtTcpChannelTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // QCoreApplication keeps referring to argc and argv for as long as it lives, so they are
        // static and not locals that end with this function.
        static int argc = 1;
        static char name[] = "vez_platform_tests";
        static char* argv[] = {name, nullptr};
        // Qt allows one application object per process. If there already is one it is used, app_
        // stays empty and the teardown leaves the other alone.
        if (!QCoreApplication::instance()) app_ = std::make_unique<QCoreApplication>(argc, argv);
    }
    // Before static destruction, while Qt's own globals still exist.
    static void TearDownTestSuite() { app_.reset(); }
    // The window's event loop runs between ticks; here it runs until `done` or 2 s.
    template <class Done>
    bool processEventsUntil(Done done) {
        QElapsedTimer timer;
        timer.start();
        while (!done() && timer.elapsed() < 2000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        // Asks once more, so a condition met just as the time ran out still counts.
        return done();
    }
    static inline std::unique_ptr<QCoreApplication> app_;
};

TEST_F(QtTcpChannelTest, ThePollTickReadsFramesAndAnswersThroughTheSocket) {
    test::LoopbackPeer peer;
    Station station;
    station.analyzer.port = peer.port();
    QtTcpChannel channel;
    connectAnalyzer(station, channel);
    ASSERT_TRUE(peer.accept());
    // Lives across the ticks because a frame may arrive in pieces, spread over several reads.
    FrameScanner scanner;
    peer.send(test::StatusFrameBuilder().deviceType(20).clock(77).build());
    // Each round lets Qt take in socket data and then polls, until the status frame has brought
    // the link up.
    ASSERT_TRUE(processEventsUntil([&] {
        pollTick(station, channel, scanner);
        return station.device.linkUp;
    }));
    EXPECT_EQ(station.device.channelCount, 2);
    EXPECT_EQ(station.device.clockTicks, 77u);
    const auto replies = peer.packets(1);
    // Stops the test here if no reply came, since the next line indexes the first one.
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0][0], 7);
}

TEST_F(QtTcpChannelTest, ALostOrMissingPeerIsSilentAndReadsNothing) {
    test::LoopbackPeer peer;
    QtTcpChannel channel;
    std::uint8_t buffer[64];
    const std::uint8_t packet[4] = {1, 2, 3, 4};
    channel.write(packet, sizeof packet);  // not connected: dropped, no error
    EXPECT_EQ(channel.read(buffer, sizeof buffer), 0u);
    channel.open("127.0.0.1", peer.port());
    ASSERT_TRUE(peer.accept());
    peer.dropConnection();
    // Gives the socket the chance to notice the disconnection before it is read and written again.
    for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(channel.read(buffer, sizeof buffer), 0u);
    channel.write(packet, sizeof packet);
    channel.close();
    EXPECT_EQ(channel.read(buffer, sizeof buffer), 0u);
}

}  // namespace
}  // namespace vez
