#include "link/reconnection.h"

#include "link/poll_loop.h"

namespace vez {

void reconnectionTick(Reconnection r, ByteChannel& channel, const std::string& address,
                      std::uint16_t port, MessageQueue& messages, const char* gaveUp) {
    if (!r.timerEnabled || !r.autoConnect) return;
    if (++r.attempts <= kMaxConnectAttempts) {
        channel.close();
        channel.open(address, port);
        return;
    }
    // The link test counts again from zero and re-enables the timer, which then
    // waits until the operator switches automatic connection back on.
    r.testTicks = 0;
    r.timerEnabled = false;
    r.autoConnect = false;
    messages.post(gaveUp, MessageKind::Error);
}

}  // namespace vez
