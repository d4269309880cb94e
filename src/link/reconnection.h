#pragma once
// The automatic reconnection shared by the analyzer and the switch connections.

#include <cstdint>
#include <string>

#include "core/byte_channel.h"
#include "core/messages.h"

namespace vez {

// The fields one connection keeps for its reconnection timer.
struct Reconnection {
    bool& timerEnabled;
    bool& autoConnect;
    int& attempts;
    std::uint8_t& testTicks;
};

// One tick of the 1 s timer: reopens the connection, or after 300 attempts gives up,
// switches automatic connection off and shows `gaveUp`.
void reconnectionTick(Reconnection r, ByteChannel& channel, const std::string& address,
                      std::uint16_t port, MessageQueue& messages, const char* gaveUp);

}  // namespace vez
