#pragma once
// Physical values to the analyzer's integer codes. Rounding is floor(x + 0.5);
// the automatic encoders choose a current range and store it in the register.

#include <array>
#include <cstdint>

namespace vez {

// Counts per ampere, per watt and siemens per count, by range 0..7. Two of the
// multipliers sit a hair below 1.6e6 and 6.4e6: the analyzer's firmware uses these.
inline constexpr std::array<double, 8> kCurrentMultiplier = {
    12800, 64000, 320000, 1599999.9999999998, 6399999.999999999, 3.2e7, 1.6e8, 6.4e8};
inline constexpr std::array<double, 8> kWattsPerCount = {
    0.000390625, 7.8125e-05, 1.5625e-05, 3.125e-06, 7.8125e-07, 1.5625e-7, 3.125e-8, 7.8125e-9};
inline constexpr std::array<double, 8> kPowerMultiplier = {
    2560, 12800, 64000, 320000, 1280000, 6399999.999999999, 3.2e7, 1.28e8};
inline constexpr std::array<double, 8> kSiemensPerCount = {
    3.125e-05, 3.125e-06, 6.25e-07, 1.25e-07, 3.125e-8, 6.25e-9, 1.25e-9, 3.125e-10};

std::int16_t encodeVoltage(double volts);
std::uint16_t encodeLimitCurrent(double amperes);
std::uint32_t encodeDuration(double seconds);
std::int16_t encodeCurrentAuto(std::uint8_t& rangeRegister, double amperes);
std::int16_t encodeCurrentInRange(std::uint8_t range, double amperes);
std::int16_t encodePowerAuto(std::uint8_t& rangeRegister, double watts);
std::int16_t encodePowerInRange(std::uint8_t range, double watts);
std::int16_t encodeResistanceAuto(std::uint8_t& rangeRegister, double ohms);
std::int16_t encodeResistanceInRange(std::uint8_t range, double ohms);

}  // namespace vez
