#pragma once
// The analyzer link: the 10 ms poll tick, the 100 ms link test, the 1 s automatic
// reconnection and the operator's connect commands. The analyzer sends on its own;
// every packet sent is the answer to a valid frame of the same tick.

#include "core/byte_channel.h"
#include "core/station.h"
#include "link/connection_control.h"

namespace vez {

class FrameScanner;

// One poll tick: read, scan for frames, decode, answer with at most one packet,
// then serve the switch (hook).
void pollTick(Station& station, ByteChannel& analyzer, FrameScanner& scanner);

// Every 100 ms: 25 ticks without a valid frame means the link is lost.
void linkTestTick(Station& station, ByteChannel& analyzer);

// Every 1000 ms while the reconnection timer is enabled.
void reconnectTick(Station& station, ByteChannel& analyzer);

// BZRVConnect, BZRVDisconnect, CheckBoxZEVAutoConnect.
void connectAnalyzer(Station& station, ByteChannel& analyzer);
void disconnectAnalyzer(Station& station, ByteChannel& analyzer);
void setAnalyzerAutoConnect(Station& station, bool on);

// Applied by the display refresh.
ConnectionControlsView analyzerControlsView(const Station& station);

inline constexpr const char* kGaveUpConnecting = "  Установить связь с Анализатором не удалось!";
inline constexpr int kMaxConnectAttempts = 300;
inline constexpr int kLinkTimeoutTicks = 25;

}  // namespace vez
