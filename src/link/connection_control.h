#pragma once
// What the analyzer and the switch connections have in common: the operator's connect
// commands, the link test's count of quiet ticks and the automatic reconnection.

#include <cstdint>
#include <string>

#include "core/byte_channel.h"
#include "core/messages.h"
#include "core/station.h"

namespace vez {

// The fields of one connection, wherever the station keeps them.
struct ConnectionControl {
    const std::string& address;
    std::uint16_t port;
    bool& autoConnect;
    bool& reconnectTimerEnabled;
    int& attempts;
    std::uint8_t& testTicks;
    bool& linkUp;
};

ConnectionControl analyzerControl(Station& station);
ConnectionControl switchControl(Station& station);

// A valid frame arrived: the link is up and the reconnection stops.
void markLinkAlive(ConnectionControl c);
// One link test tick; true when 25 quiet ticks have passed (the link is then down and
// the reconnection timer enabled, at every tick until a frame arrives).
bool linkTestExpired(ConnectionControl c);
// One tick of the 1 s timer: reopens the connection, or after 300 attempts gives up,
// switches automatic connection off and shows `gaveUp`.
void reconnectionTick(ConnectionControl c, ByteChannel& channel, MessageQueue& messages,
                      const char* gaveUp);

// The connect buttons and the address field are locked while automatic connection is on.
struct ConnectionControlsView {
    bool connectEnabled = true;
    bool disconnectEnabled = true;
    bool addressEnabled = true;
};
ConnectionControlsView connectionControlsView(bool autoConnect);

// "Подключиться", "Разъединить" and the automatic connection box.
void openConnection(ConnectionControl c, ByteChannel& channel);
void closeConnection(ConnectionControl c, ByteChannel& channel);
void setAutoConnect(ConnectionControl c, bool on);

}  // namespace vez
