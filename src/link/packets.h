#pragma once
// The 512-byte packets the workstation sends: program, stop, calibration and
// acknowledge packets share one layout and differ in their header values.

#include <array>
#include <cstdint>

#include "core/byte_channel.h"
#include "core/station.h"
#include "link/frames.h"

namespace vez {

using Packet = std::array<std::uint8_t, kPacketLength>;

enum class PacketKind { Program, Stop, Calibration, Acknowledge };

struct PacketHeader {
    std::uint8_t channelNumber = 0;  // 1..8; 0 in the acknowledge packet
    std::uint8_t flags = 0;
    int cycles = 0;
    std::uint8_t dataPeriodCode = 0;
    std::uint8_t schemeOrCommand = 0;
    std::uint16_t frameOrValue = 0;
    double voltageMin = 0.0, voltageMax = 0.0;
    double chargeCurrentMax = 0.0, dischargeCurrentMax = 0.0;
    double voltageStep = 0.0;
};

inline constexpr int kMaxPacketCycles = 9999998;

// Header values of each kind, taken from the requests waiting in the station.
// channelNumber is 1..8 for program and stop packets and ignored otherwise.
PacketHeader packetHeader(const Station& station, PacketKind kind, int channelNumber);

// Bytes 0..23 from the header values; notSet limits become 0xFFFF.
void buildPacketHeader(std::uint8_t* packet, const PacketHeader& header);

// Writes step s of channel k into its slot (a pulse step reaches into the next one).
void encodeStep(Station& station, int channelIndex, int stepIndex, std::uint8_t* slot);

// A whole packet: header, the 48 steps of its channel (channel 1 when the number is 0)
// and the transmit sums. Resets that channel's range register first.
Packet buildPacket(Station& station, const PacketHeader& header);

void sendPacket(Station& station, ByteChannel& analyzer, PacketKind kind, int channelNumber);

}  // namespace vez
