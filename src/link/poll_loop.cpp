/*
 * Drives the analyzer link from three periodic ticks and the operator's commands. A poll tick
 * reads bytes, lets the scanner call back for each valid frame, decodes it, marks the link alive
 * and answers. Status frames can release waiting requests, while record frames are only
 * acknowledged. The connection functions pass the analyzer's fields to the shared connection
 * control.
 */
#include "link/poll_loop.h"

#include <cstring>

#include "link/decoders.h"
#include "link/frame_scan.h"
#include "link/frames.h"
#include "link/packets.h"
#include "link/connection_control.h"

namespace vez {
namespace {

// Lives for one poll tick and is shared by all frames found in that read. Once `sent` is set,
// later frames are still decoded but get no answer, which keeps the tick to one packet.
struct Tick {
    Station& station;
    ByteChannel& analyzer;
    bool sent = false;

    void send(PacketKind kind, int channelNumber) {
        sendPacket(station, analyzer, kind, channelNumber);
        sent = true;
    }
};

// After every valid status frame: the first request that is due, else the acknowledge.
void transmit(Tick& t) {
    Station& s = t.station;
    LinkRequests& rq = s.requests;

    const int selected = s.programSet.selected;
    // The repeats end as soon as the selected channel is seen outside idle; this is tested before
    // sending, so no further program packet follows.
    if (s.channels[selected].mode != kModeIdle) rq.programRepeats = 0;
    if (rq.programRepeats > 0 && !t.sent) {
        t.send(PacketKind::Program, selected + 1);
        --rq.programRepeats;
    }

    // The range test comes first because the channel number is used as an index, and 0 would read
    // element -1.
    if (rq.serviceChannel >= 1 && rq.serviceChannel <= kChannels &&
        s.channels[rq.serviceChannel - 1].mode == rq.serviceCode) {
        rq.serviceRepeats = 0;
    }
    if (rq.serviceRepeats > 0 && !t.sent) {
        // With channel 0 nothing is sent, yet the repeat is used up; the tick stays free for a
        // stop or an acknowledge.
        if (rq.serviceChannel != 0) t.send(PacketKind::Calibration, rq.serviceChannel);
        --rq.serviceRepeats;
    }

    if (rq.serviceOneShot && !t.sent) {
        if (rq.serviceChannel != 0) t.send(PacketKind::Calibration, rq.serviceChannel);
        rq.serviceOneShot = false;
    }

    // The loop goes on after a send so that every idle channel drops its stop repeats. With stops
    // waiting on channels 2 and 5, channel 2 is served first and channel 5 keeps its count for a
    // later tick.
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

// Decoding comes first because transmit compares the requests with the channel modes held in the
// station.
void statusStep(Tick& t, const std::uint8_t* frame) {
    decodeStatusFrame(t.station, frame);
    markLinkAlive(analyzerControl(t.station));
    transmit(t);
}

// A record frame is new data when it equals the stored copy in contents and number
// but carries a fresh transmission stamp: the first copy of a frame is only stored.
bool isRepeatWithFreshStamp(const std::uint8_t* frame, const std::uint8_t* last) {
    // Bytes 0..496 hold the type, the count and the records, 497..499 the stamp and 500..501 the
    // frame number. Only the stamp may differ.
    return std::memcmp(frame, last, 497) == 0 && frame[500] == last[500] &&
           frame[501] == last[501] && std::memcmp(frame + 497, last + 497, 3) != 0;
}

void recordStep(Tick& t, const std::uint8_t* frame) {
    Station& s = t.station;
    // Compare before the copy below: afterwards the stored frame would equal the new one, stamp
    // included, and no frame would count as new data.
    const bool newData = isRepeatWithFreshStamp(frame, s.lastRecordFrame.data());
    std::memcpy(s.lastRecordFrame.data(), frame, kRecordFrameLength);
    if (newData) decodeRecordFrame(s, s.lastRecordFrame.data());
    markLinkAlive(analyzerControl(s));
    if (!t.sent) t.send(PacketKind::Acknowledge, 0);
}

}  // namespace

void pollTick(Station& station, ByteChannel& analyzer, FrameScanner& scanner) {
    Tick t{station, analyzer};
    std::uint8_t* buffer = station.receiveBuffer.data();
    const std::size_t n = analyzer.read(buffer, kReceiveBufferSize);
    scanner.scan(
        buffer, n, [&](std::size_t p) { statusStep(t, buffer + p); },
        [&](std::size_t p) { recordStep(t, buffer + p); });
    // Runs on every poll tick, even when the read brought no frame.
    if (station.hooks.serviceSwitch) station.hooks.serviceSwitch(station);
}

void linkTestTick(Station& station, ByteChannel& analyzer) {
    // Stays true on each tick while the link is lost, so the close and the resets below are
    // repeated until a frame arrives or a reopening lowers the count.
    if (!linkTestExpired(analyzerControl(station))) return;
    // Unlike the switch, a lost analyzer connection is closed, and the next one starts a
    // new period measurement and acknowledges from 0.
    analyzer.close();
    station.device.previousClockTicks = 0;
    station.device.ackFrameNumber = 0;
}

void reconnectTick(Station& station, ByteChannel& analyzer) {
    reconnectionTick(analyzerControl(station), analyzer, station.messages, kGaveUpConnecting);
}

void connectAnalyzer(Station& station, ByteChannel& analyzer) {
    openConnection(analyzerControl(station), analyzer);
}

void disconnectAnalyzer(Station& station, ByteChannel& analyzer) {
    closeConnection(analyzerControl(station), analyzer);
}

// Opens nothing itself; the reconnection tick acts on the flag once its timer is enabled.
void setAnalyzerAutoConnect(Station& station, bool on) {
    setAutoConnect(analyzerControl(station), on);
}

ConnectionControlsView analyzerControlsView(const Station& station) {
    // A const station cannot supply the mutable references of a ConnectionControl, so the flag is
    // passed alone.
    return connectionControlsView(station.analyzer.autoConnect);
}

}  // namespace vez
