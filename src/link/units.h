#pragma once
// Physical scales of the analyzer's integer codes.

#include <array>
#include <cstdint>

namespace vez {

inline constexpr double kTickSeconds = 0.0065536;
inline constexpr double kVoltPerCount = 0.00015625;
inline constexpr double kOperatingHoursPerUnit = 0.014913080889;
inline constexpr double kOhmPerResistanceUnit = 7.6294e-6;

// Amperes per count by current range code 0 (2.5 A) .. 7 (50 uA).
inline constexpr std::array<double, 8> kAmperesPerCount = {
    7.8125e-5, 1.5625e-5, 3.125e-6, 6.25e-7, 1.5625e-7, 3.125e-8, 6.25e-9, 1.5625e-9};

// mantissa x scale of the range; the caller masks the range to three bits.
double currentFromRange(std::int16_t mantissa, std::uint8_t rangeCode);
// Exponent in bits 10..15, mantissa in bits 0..9: 2^e x m x 7.6294e-6 ohm.
double resistanceFromWord(std::uint16_t word);

inline double voltageFromCounts(std::int16_t counts) { return counts * kVoltPerCount; }

}  // namespace vez
