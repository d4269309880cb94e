#include "link/connection_control.h"

#include "link/poll_loop.h"

namespace vez {

ConnectionControl analyzerControl(Station& s) {
    return {s.analyzer.address,          s.analyzer.port,         s.analyzer.autoConnect,
            s.analyzer.reconnectTimerEnabled, s.device.connectAttempts, s.device.linkTestTicks,
            s.device.linkUp};
}

ConnectionControl switchControl(Station& s) {
    return {s.switchConnection.address,
            s.switchConnection.port,
            s.switchConnection.autoConnect,
            s.switchConnection.reconnectTimerEnabled,
            s.switchState.switchConnectAttempts,
            s.switchState.switchTestTicks,
            s.switchState.switchLinkUp};
}

namespace {

// A connection opened while the link counts as lost is closed by the next test tick
// unless a frame came first. Timers that fire in the same event loop pass would close it
// before it is even established, so a new connection gets one test tick more.
void openWithGrace(ConnectionControl c, ByteChannel& channel) {
    channel.open(c.address, c.port);
    if (c.testTicks >= kLinkTimeoutTicks) c.testTicks = kLinkTimeoutTicks - 1;
}

}  // namespace

void markLinkAlive(ConnectionControl c) {
    c.linkUp = true;
    c.attempts = 0;
    c.testTicks = 0;
    c.reconnectTimerEnabled = false;
}

bool linkTestExpired(ConnectionControl c) {
    if (c.testTicks < kLinkTimeoutTicks) {
        ++c.testTicks;
        return false;
    }
    c.linkUp = false;
    c.reconnectTimerEnabled = true;
    return true;
}

void reconnectionTick(ConnectionControl c, ByteChannel& channel, MessageQueue& messages,
                      const char* gaveUp) {
    if (!c.reconnectTimerEnabled || !c.autoConnect) return;
    if (++c.attempts <= kMaxConnectAttempts) {
        channel.close();
        openWithGrace(c, channel);
        return;
    }
    // The link test counts again from zero and re-enables the timer, which then
    // waits until the operator switches automatic connection back on.
    c.testTicks = 0;
    c.reconnectTimerEnabled = false;
    c.autoConnect = false;
    messages.post(gaveUp, MessageKind::Error);
}

ConnectionControlsView connectionControlsView(bool autoConnect) {
    return {!autoConnect, !autoConnect, !autoConnect};
}

void openConnection(ConnectionControl c, ByteChannel& channel) {
    c.attempts = 0;
    openWithGrace(c, channel);
}

void closeConnection(ConnectionControl c, ByteChannel& channel) {
    c.attempts = 0;
    c.linkUp = false;
    channel.close();
}

void setAutoConnect(ConnectionControl c, bool on) {
    c.autoConnect = on;
    c.attempts = 0;
}

}  // namespace vez
