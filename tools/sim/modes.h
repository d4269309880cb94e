#pragma once
// Channel mode codes the device reports, and the timing tables shared by every channel.

#include <cstdint>

#include "sim/device_program.h"

namespace vez::sim {

using Ticks = std::uint64_t;

inline constexpr std::uint8_t kModeInitialising = 0;
inline constexpr std::uint8_t kModeIdle = 1;
inline constexpr std::uint8_t kModeFinished = 2;
inline constexpr std::uint8_t kModeLimitUMin = 220;
inline constexpr std::uint8_t kModeLimitUMax = 221;
inline constexpr std::uint8_t kModeLimitChargeCurrent = 222;
inline constexpr std::uint8_t kModeLimitDischargeCurrent = 223;

// The mode a channel reports while it runs a step of this type. `second` selects the
// alternate code of the pair a type has (the falling sweep, the second pulse level).
std::uint8_t runningMode(StepType type, bool second = false);

// Channels measure every two ticks (about 13 ms); the data period "every sample" records
// each of these.
inline constexpr Ticks kSampleTicks = 2;

// Ticks between two recorded points for the data period code 0..15.
Ticks dataPeriodTicks(std::uint8_t code);

// ESR measurement: the period between two interruptions of the current (code 1..15) and
// how long one interruption lasts (code 0..15), in seconds.
double esrPeriodSeconds(std::uint8_t code);
double esrPulseSeconds(std::uint8_t code);

}  // namespace vez::sim
