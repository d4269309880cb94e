/*
 * Runs the exchange with the switch, paced by the switch's own reports. serviceSwitch reads once
 * per call; a valid status frame refreshes the counter and relay word, marks the link alive and is
 * answered with a command built from the current selection. A changed selection therefore goes out
 * with the answer to the next report. The connect, disconnect and timer functions hand the
 * switch's connection state to the shared connection code.
 */
#include "link/switch_link.h"

#include "link/poll_loop.h"
#include "link/connection_control.h"
#include "link/wire.h"

namespace vez {
namespace {

constexpr std::uint8_t kSwitchStatusType = 100;
constexpr std::uint8_t kSwitchCommandType = 0x37;

}  // namespace

std::uint16_t wantedRelayState(const SwitchSelection& sel) {
    std::uint16_t word = 0;
    // Channel 3, meter 2 and polarity 1 give 4 + 512 + 2048 = 0x0A04. A selection outside its
    // range sets no bit in its group.
    if (sel.channel >= 1 && sel.channel <= kChannels) word |= 1u << (sel.channel - 1);
    if (sel.meter >= 1 && sel.meter <= 3) word |= 256u << (sel.meter - 1);
    if (sel.polarity >= 1 && sel.polarity <= 2) word |= 2048u << (sel.polarity - 1);
    return word;
}

SwitchFrame switchCommandFrame(std::uint16_t relayWord) {
    SwitchFrame f{};
    f[0] = kSwitchCommandType;
    wire::put16(f.data() + 1, relayWord);
    // The sum wraps at 8 bits and the last five bytes count up from it: relay word 0x0A04 gives
    // 0x46 to 0x4A.
    const auto s = static_cast<std::uint8_t>(1 + f[0] + f[1] + f[2]);
    for (int k = 0; k < 5; ++k) f[3 + k] = static_cast<std::uint8_t>(s + k);
    return f;
}

bool isSwitchStatusFrame(const std::uint8_t* b, std::size_t n) {
    // The length is tested first, so the bytes are examined only when all eight were read.
    if (n != kSwitchFrameLength || b[0] != kSwitchStatusType) return false;
    const auto s = static_cast<std::uint8_t>(1 + b[0] + b[1] + b[2] + b[3] + b[4]);
    return b[5] == s && b[6] == static_cast<std::uint8_t>(s + 1) &&
           b[7] == static_cast<std::uint8_t>(s + 2);
}

void serviceSwitch(Station& station, ByteChannel& channel) {
    std::uint8_t* buffer = station.receiveBuffer.data();
    const std::size_t n = channel.read(buffer, station.receiveBuffer.size());
    // Two reports in one read, or one split across reads, are both dropped: the
    // switch reports again.
    if (!isSwitchStatusFrame(buffer, n)) return;
    SwitchState& sw = station.switchState;
    sw.counter = wire::u16(buffer + 1);
    sw.relayStateReported = wire::u16(buffer + 3);
    markLinkAlive(switchControl(station));
    sw.relayStateWanted = wantedRelayState(station.switchSelection);
    const SwitchFrame command = switchCommandFrame(sw.relayStateWanted);
    channel.write(command.data(), command.size());
}

void installSwitch(Station& station, ByteChannel& channel) {
    // The hook holds a reference, so the channel must outlive the hook.
    station.hooks.serviceSwitch = [&channel](Station& s) { serviceSwitch(s, channel); };
}

void switchTestTick(Station& station) { linkTestExpired(switchControl(station)); }

void switchReconnectTick(Station& station, ByteChannel& channel) {
    reconnectionTick(switchControl(station), channel, station.messages, kSwitchGaveUp);
}

void connectSwitch(Station& station, ByteChannel& channel) {
    openConnection(switchControl(station), channel);
}

void disconnectSwitch(Station& station, ByteChannel& channel) {
    closeConnection(switchControl(station), channel);
}

void setSwitchAutoConnect(Station& station, bool on) { setAutoConnect(switchControl(station), on); }

ConnectionControlsView switchControlsView(const Station& station) {
    return connectionControlsView(station.switchConnection.autoConnect);
}

}  // namespace vez
