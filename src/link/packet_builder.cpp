/*
 * Turns the requests held in the station into 512-byte packets and writes them to the channel. The
 * header values are picked by packet kind first, then header, steps and sums are laid into the
 * packet in that order. Building a packet also changes the station, because the channel's range
 * register is reset on the way.
 */
#include <algorithm>

#include "link/packets.h"
#include "link/value_encoders.h"

namespace vez {
namespace {

std::uint16_t limitVoltage(double v) {
    return v == notSet ? 0xFFFF : static_cast<std::uint16_t>(encodeVoltage(v));
}
std::uint16_t limitCurrent(double i) { return i == notSet ? 0xFFFF : encodeLimitCurrent(i); }

}  // namespace

// Fields a case does not set keep their zero defaults, so a stop packet carries only its channel
// and flag.
PacketHeader packetHeader(const Station& station, PacketKind kind, int channelNumber) {
    const LinkRequests& rq = station.requests;
    PacketHeader h;
    switch (kind) {
        case PacketKind::Program:
            h.channelNumber = static_cast<std::uint8_t>(channelNumber);
            h.flags = rq.programFlags | 0x02;
            // The clamp keeps the index inside the array: number 0 reads the first channel's
            // cycles, not element -1.
            h.cycles = rq.cycles[std::clamp(channelNumber - 1, 0, kChannels - 1)];
            h.dataPeriodCode = rq.dataPeriodCode;
            h.schemeOrCommand = rq.schemeMask;
            h.voltageMin = rq.voltageMin;
            h.voltageMax = rq.voltageMax;
            h.chargeCurrentMax = rq.chargeCurrentMax;
            h.dischargeCurrentMax = rq.dischargeCurrentMax;
            h.voltageStep = rq.voltageStep;
            break;
        case PacketKind::Stop:
            h.channelNumber = static_cast<std::uint8_t>(channelNumber);
            h.flags = 1;
            break;
        case PacketKind::Calibration:
            h.channelNumber = rq.serviceChannel;
            h.flags = 128;
            h.schemeOrCommand = rq.serviceCode;
            h.frameOrValue = rq.serviceValue;
            break;
        case PacketKind::Acknowledge:
            h.frameOrValue = station.device.ackFrameNumber;
            break;
    }
    return h;
}

void buildPacketHeader(std::uint8_t* packet, const PacketHeader& h) {
    packet[0] = kPacketType;
    packet[1] = h.channelNumber;
    packet[2] = h.flags;
    // The field has three bytes. A negative count is sent as 0 and a larger one as 9999998, which
    // fits below 2^24 = 16777216.
    wire::put24(packet + 3, static_cast<std::uint32_t>(std::clamp(h.cycles, 0, kMaxPacketCycles)));
    packet[6] = h.dataPeriodCode;
    packet[7] = h.schemeOrCommand;
    wire::put16(packet + 8, h.frameOrValue);
    wire::put16(packet + 10, limitVoltage(h.voltageMin));
    wire::put16(packet + 12, limitVoltage(h.voltageMax));
    wire::put16(packet + 14, limitCurrent(h.chargeCurrentMax));
    wire::put16(packet + 16, limitCurrent(h.dischargeCurrentMax));
    wire::put16(packet + 18, 0);
    wire::put16(packet + 20, 0);
    wire::put16(packet + 22, limitVoltage(h.voltageStep));
}

Packet buildPacket(Station& station, const PacketHeader& header) {
    Packet packet{};
    buildPacketHeader(packet.data(), header);
    // An acknowledge has channel number 0 and therefore takes the index 0, so it carries the first
    // channel's steps and resets that channel's register.
    const int k = header.channelNumber >= 1 && header.channelNumber <= kChannels
                      ? header.channelNumber - 1
                      : 0;
    station.rangeRegister[k] = 0;
    // Slots are 10 bytes apart after the 24-byte header: the last of 48 starts at 24 + 10 x 47 =
    // 494 and ends at 504, where the sums begin.
    for (int s = 0; s < kSteps; ++s) encodeStep(station, k, s, packet.data() + 24 + 10 * s);
    // Must come last, since the sums cover the header and all steps.
    appendTransmitSums(packet.data());
    return packet;
}

void sendPacket(Station& station, ByteChannel& analyzer, PacketKind kind, int channelNumber) {
    const Packet packet = buildPacket(station, packetHeader(station, kind, channelNumber));
    analyzer.write(packet.data(), packet.size());
}

}  // namespace vez
