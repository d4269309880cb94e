#pragma once
// Reading the 512-byte packets that the workstation sends: the header fields common to
// every kind, and the full program for packets that carry the start flag.

#include <cstdint>
#include <optional>

#include "sim/device_program.h"
#include "sim/wire.h"

namespace vez::sim {

enum class PacketKind { Acknowledge, Program, Stop, Calibration, Unknown };

struct PacketHeader {
    PacketKind kind = PacketKind::Unknown;
    std::uint8_t channelNumber = 0;  // 1..8, 0 in the acknowledge packet
    std::uint8_t flags = 0;
    std::uint8_t schemeOrCommand = 0;
    std::uint16_t value = 0;  // acknowledged frame number or calibration value
};

inline constexpr std::uint8_t kStopFlags = 1;
inline constexpr std::uint8_t kStartFlag = 2;
inline constexpr std::uint8_t kCalibrationFlags = 128;

// The header of a packet with the right type byte and sums; empty otherwise.
std::optional<PacketHeader> readPacket(const std::uint8_t* packet);

// The header, limits and 48 step slots of a program packet.
DeviceProgram decodeProgram(const std::uint8_t* packet);

}  // namespace vez::sim
