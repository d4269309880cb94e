// The analyzer's and the switch's links follow one set of rules: 25 quiet test ticks take a
// link down and start the reconnection; it runs only with automatic connection on, locks the
// connect controls meanwhile and gives up after 300 attempts with the link's own message.

#include <gtest/gtest.h>

#include "link/connection_control.h"
#include "link/poll_loop.h"
#include "link/switch_link.h"
#include "platform/posix_tcp_channel.h"

namespace vez {
namespace {

// What differs between the two links, as plain function pointers, so that one test body can drive
// either of them.
struct LinkKind {
    const char* name;
    // Returned by value, yet the tests write through one result and read the change from the next,
    // so its members have to refer to the station's own fields.
    ConnectionControl (*control)(Station&);
    // Where the station keeps the connection's address and port.
    void (*aimAt)(Station&, const std::string&, std::uint16_t);
    void (*testTick)(Station&, ByteChannel&);
    void (*reconnectTick)(Station&, ByteChannel&);
    // Compared as a whole, so the leading spaces and the capitals count.
    const char* gaveUp;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in LinkKind's namespace;
// without it a failure would show the parameter as raw bytes.
void PrintTo(const LinkKind& k, std::ostream* os) { *os << k.name; }

// The lambdas capture nothing, which is what lets them convert to the function pointers above.
const LinkKind kAnalyzer{
    "Analyzer", analyzerControl,
    [](Station& s, const std::string& a, std::uint16_t p) {
        s.analyzer.address = a;
        s.analyzer.port = p;
    },
    [](Station& s, ByteChannel& c) { linkTestTick(s, c); },
    [](Station& s, ByteChannel& c) { reconnectTick(s, c); },
    "  Установить связь с Анализатором не удалось!"};

// The switch's test tick takes no channel, so its lambda drops the argument to fit the shared
// signature.
const LinkKind kSwitch{
    "Switch", switchControl,
    [](Station& s, const std::string& a, std::uint16_t p) {
        s.switchConnection.address = a;
        s.switchConnection.port = p;
    },
    [](Station& s, ByteChannel&) { switchTestTick(s); },
    [](Station& s, ByteChannel& c) { switchReconnectTick(s, c); },
    "  Установить связь с Коммутатором НЕ удалось!"};

class LinkRules : public ::testing::TestWithParam<LinkKind> {
protected:
    // Asked for afresh at each use, so the expectations see the station's state after the latest
    // tick.
    ConnectionControl control() { return GetParam().control(station); }
    Station station;
    PosixTcpChannel channel;
};

TEST_P(LinkRules, TwentyFiveQuietTicksTakeTheLinkDownAndStartTheReconnection) {
    markLinkAlive(control());
    for (int i = 0; i < 25; ++i) GetParam().testTick(station, channel);
    EXPECT_TRUE(control().linkUp);
    EXPECT_FALSE(control().reconnectTimerEnabled);
    // The limit is reached after 25 ticks but acted on by the 26th, which leaves the counter at
    // 25.
    GetParam().testTick(station, channel);
    EXPECT_FALSE(control().linkUp);
    EXPECT_EQ(control().testTicks, 25);
    EXPECT_TRUE(control().reconnectTimerEnabled);
}

TEST_P(LinkRules, ReconnectionRunsOnlyWhenAutomaticAndGivesUpAfter300Attempts) {
    // A refused connection makes each attempt fail, so the count can climb to the limit.
    GetParam().aimAt(station, "127.0.0.1", 1);  // nothing listens there
    control().autoConnect = false;
    // Set by hand here; in the test above it is the quiet link that switches it on.
    control().reconnectTimerEnabled = true;
    GetParam().reconnectTick(station, channel);
    EXPECT_EQ(control().attempts, 0) << "does nothing while automatic connection is off";

    setAutoConnect(control(), true);
    const ConnectionControlsView locked = connectionControlsView(control().autoConnect);
    // Joined with "or", so a single control left enabled fails the test.
    EXPECT_FALSE(locked.connectEnabled || locked.disconnectEnabled || locked.addressEnabled);
    // All 300 attempts are used up without a message; giving up takes one more tick, the 301st.
    for (int i = 0; i < 300; ++i) GetParam().reconnectTick(station, channel);
    EXPECT_EQ(control().attempts, 300);
    EXPECT_TRUE(station.messages.empty());

    GetParam().reconnectTick(station, channel);
    EXPECT_FALSE(control().autoConnect);
    EXPECT_FALSE(control().reconnectTimerEnabled);
    ASSERT_EQ(station.messages.size(), 1u);
    EXPECT_EQ(station.messages.take().text, GetParam().gaveUp);
    // Giving up switched automatic connection off, and the view is derived from that flag, so the
    // operator gets the three controls back.
    const ConnectionControlsView unlocked = connectionControlsView(control().autoConnect);
    EXPECT_TRUE(unlocked.connectEnabled && unlocked.disconnectEnabled && unlocked.addressEnabled);
}

// The names become part of the test names, so they have to be unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Links, LinkRules, ::testing::Values(kAnalyzer, kSwitch),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vez
