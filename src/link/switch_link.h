#pragma once
// The controllable switch that routes a channel to the reference meter: its own TCP
// connection of 8-byte frames. Each valid report is answered with the wanted relays.

#include <array>
#include <cstddef>
#include <cstdint>

#include "core/byte_channel.h"
#include "core/station.h"
#include "link/connection_control.h"

namespace vez {

inline constexpr const char* kSwitchGaveUp = "  Установить связь с Коммутатором НЕ удалось!";
inline constexpr std::size_t kSwitchFrameLength = 8;

using SwitchFrame = std::array<std::uint8_t, kSwitchFrameLength>;

// Relay word: bits 0..7 channel 1..8, 8 meter on V, 9 on 200 mA, 10 on 10 A,
// 11 polarity "ПП", 12 polarity "ОП".
std::uint16_t wantedRelayState(const SwitchSelection& selection);
SwitchFrame switchCommandFrame(std::uint16_t relayWord);
// A read is a report only when it is exactly one valid 8-byte status frame.
bool isSwitchStatusFrame(const std::uint8_t* bytes, std::size_t n);

// The switch half of the 10 ms poll tick, after the analyzer half.
void serviceSwitch(Station& station, ByteChannel& switchChannel);
// Lets the poll tick serve this switch connection.
void installSwitch(Station& station, ByteChannel& switchChannel);

// Every 100 ms: 25 quiet ticks mean the switch is lost (the socket stays open).
void switchTestTick(Station& station);
// Every 1000 ms while the reconnection timer is enabled.
void switchReconnectTick(Station& station, ByteChannel& switchChannel);

// BKMTRConnect, BKMTRDisconnect, CheckBoxDIZEAutoConnect.
void connectSwitch(Station& station, ByteChannel& switchChannel);
void disconnectSwitch(Station& station, ByteChannel& switchChannel);
void setSwitchAutoConnect(Station& station, bool on);
// Applied by the service tick; a calibration run keeps them as they are.
ConnectionControlsView switchControlsView(const Station& station);

}  // namespace vez
