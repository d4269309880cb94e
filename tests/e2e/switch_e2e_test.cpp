/*
 * Drives a simulated switch and the station's link code over a loopback TCP connection, checking
 * that a selection becomes relay settings and returns as a report. Each simulated millisecond
 * polls the device first; the station is serviced on every tenth and its link test runs on every
 * hundredth. The test sets only the selection, so the awaited report needs the whole round trip.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include "link/switch_link.h"
#include "platform/posix_tcp_channel.h"
#include "sim/switch_device.h"

namespace vez {
namespace {

// The bench's switch and the workstation's switch link over loopback, in simulated time:
// the switch half of the poll tick every 10 ms, the switch link test every 100 ms.
class SwitchBench {
public:
    SwitchBench() {
        device.listen("127.0.0.2", 0);
        station.switchConnection.address = "127.0.0.2";
        // Listening on port 0 lets the system pick a free port, so the number is known only after
        // listen.
        station.switchConnection.port = device.port();
        connectSwitch(station, channel);
    }
    bool advanceUntil(const std::function<bool()>& done, int maxMs) {
        for (int i = 0; i < maxMs && !done(); ++i) {
            ++now;
            device.poll(std::chrono::milliseconds(now));
            if (now % 10 == 0) {
                channel.waitForBytes(1, now % 100 == 0 ? 5 : 0);
                serviceSwitch(station, channel);
            }
            if (now % 100 == 0) switchTestTick(station);
        }
        // Asked again so that a condition met in the last millisecond still counts.
        return done();
    }
    sim::SwitchDevice device;
    Station station;
    PosixTcpChannel channel;
    long now = 0;
};

TEST(SwitchWithSimulator, TheRelaysFollowTheSelectionAndComeBackInTheReports) {
    SwitchBench bench;
    Station& s = bench.station;
    ASSERT_TRUE(bench.advanceUntil([&] { return s.switchState.switchLinkUp; }, 2000));
    EXPECT_EQ(s.switchState.relayStateReported, 0);

    struct Step { SwitchSelection selection; std::uint16_t word; };
    // Zero comes last: as the first step it would match the initial report without any exchange.
    for (const Step& step : {Step{{3, 1, 1}, 0x0904}, Step{{8, 3, 2}, 0x1480}, Step{{0, 0, 0}, 0}}) {
        s.switchSelection = step.selection;
        ASSERT_TRUE(bench.advanceUntil(
            [&] { return s.switchState.relayStateReported == step.word; }, 2000))
            << std::hex << step.word;
        EXPECT_EQ(bench.device.relays(), step.word);
        EXPECT_EQ(s.switchState.relayStateWanted, step.word);
    }
    EXPECT_GT(s.switchState.counter, 3);
}

}  // namespace
}  // namespace vez
