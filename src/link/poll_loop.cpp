#include "link/poll_loop.h"

#include <cstring>

#include "link/decoders.h"
#include "link/frame_scan.h"
#include "link/frames.h"
#include "link/packets.h"
#include "link/reconnection.h"

namespace vez {
namespace {

struct Tick {
    Station& station;
    ByteChannel& analyzer;
    bool sent = false;

    void send(PacketKind kind, int channelNumber) {
        sendPacket(station, analyzer, kind, channelNumber);
        sent = true;
    }
};

void linkAlive(Station& station) {
    station.device.linkUp = true;
    station.device.connectAttempts = 0;
    station.device.linkTestTicks = 0;
    station.analyzer.reconnectTimerEnabled = false;
}

// After every valid status frame: the first request that is due, else the acknowledge.
void transmit(Tick& t) {
    Station& s = t.station;
    LinkRequests& rq = s.requests;

    const int selected = s.programSet.selected;
    if (s.channels[selected].mode != kModeIdle) rq.programRepeats = 0;
    if (rq.programRepeats > 0 && !t.sent) {
        t.send(PacketKind::Program, selected + 1);
        --rq.programRepeats;
    }

    if (rq.serviceChannel >= 1 && rq.serviceChannel <= kChannels &&
        s.channels[rq.serviceChannel - 1].mode == rq.serviceCode) {
        rq.serviceRepeats = 0;
    }
    if (rq.serviceRepeats > 0 && !t.sent) {
        if (rq.serviceChannel != 0) t.send(PacketKind::Calibration, rq.serviceChannel);
        --rq.serviceRepeats;
    }

    if (rq.serviceOneShot && !t.sent) {
        if (rq.serviceChannel != 0) t.send(PacketKind::Calibration, rq.serviceChannel);
        rq.serviceOneShot = false;
    }

    for (int c = 0; c < kChannels; ++c) {
        ChannelState& ch = s.channels[c];
        if (ch.mode == kModeIdle) ch.stopRepeats = 0;
        if (ch.stopRepeats > 0 && !t.sent) {
            t.send(PacketKind::Stop, c + 1);
            --ch.stopRepeats;
        }
    }

    if (!t.sent) t.send(PacketKind::Acknowledge, 0);
}

void statusStep(Tick& t, const std::uint8_t* frame) {
    decodeStatusFrame(t.station, frame);
    linkAlive(t.station);
    transmit(t);
}

// A record frame is new data when it equals the stored copy in contents and number
// but carries a fresh transmission stamp: the first copy of a frame is only stored.
bool isRepeatWithFreshStamp(const std::uint8_t* frame, const std::uint8_t* last) {
    return std::memcmp(frame, last, 497) == 0 && frame[500] == last[500] &&
           frame[501] == last[501] && std::memcmp(frame + 497, last + 497, 3) != 0;
}

void recordStep(Tick& t, const std::uint8_t* frame) {
    Station& s = t.station;
    const bool newData = isRepeatWithFreshStamp(frame, s.lastRecordFrame.data());
    std::memcpy(s.lastRecordFrame.data(), frame, kRecordFrameLength);
    if (newData) decodeRecordFrame(s, s.lastRecordFrame.data());
    linkAlive(s);
    if (!t.sent) t.send(PacketKind::Acknowledge, 0);
}

void openAnalyzer(Station& station, ByteChannel& analyzer) {
    analyzer.open(station.analyzer.address, station.analyzer.port);
}

}  // namespace

void pollTick(Station& station, ByteChannel& analyzer, FrameScanner& scanner) {
    Tick t{station, analyzer};
    std::uint8_t* buffer = station.receiveBuffer.data();
    const std::size_t n = analyzer.read(buffer, kReceiveBufferSize);
    scanner.scan(
        buffer, n, [&](std::size_t p) { statusStep(t, buffer + p); },
        [&](std::size_t p) { recordStep(t, buffer + p); });
    if (station.hooks.serviceSwitch) station.hooks.serviceSwitch(station);
}

void linkTestTick(Station& station, ByteChannel& analyzer) {
    DeviceState& d = station.device;
    if (d.linkTestTicks < kLinkTimeoutTicks) {
        ++d.linkTestTicks;
        return;
    }
    analyzer.close();
    d.linkUp = false;
    d.previousClockTicks = 0;
    d.ackFrameNumber = 0;
    station.analyzer.reconnectTimerEnabled = true;
}

void reconnectTick(Station& station, ByteChannel& analyzer) {
    AnalyzerConnection& conn = station.analyzer;
    DeviceState& d = station.device;
    reconnectionTick({conn.reconnectTimerEnabled, conn.autoConnect, d.connectAttempts,
                      d.linkTestTicks},
                     analyzer, conn.address, conn.port, station.messages, kGaveUpConnecting);
}

void connectAnalyzer(Station& station, ByteChannel& analyzer) {
    station.device.connectAttempts = 0;
    openAnalyzer(station, analyzer);
}

void disconnectAnalyzer(Station& station, ByteChannel& analyzer) {
    station.device.connectAttempts = 0;
    station.device.linkUp = false;
    analyzer.close();
}

void setAnalyzerAutoConnect(Station& station, bool on) {
    station.analyzer.autoConnect = on;
    station.device.connectAttempts = 0;
}

AnalyzerControlsView analyzerControlsView(const Station& station) {
    const bool unlocked = !station.analyzer.autoConnect;
    return {unlocked, unlocked, unlocked};
}

}  // namespace vez
