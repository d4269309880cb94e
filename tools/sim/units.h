#pragma once
// Conversions between physical values and the analyzer's integer codes, in both directions
// the device needs: measured values into frame fields, program codes into SI values.

#include <array>
#include <cstdint>
#include <optional>

namespace vez::sim {

inline constexpr int kRangeCount = 8;
// Amperes per count of the current mantissa, by range code 0 (2.5 A) .. 7 (50 uA).
inline constexpr std::array<double, kRangeCount> kAmpsPerCount = {
    7.8125e-5, 1.5625e-5, 3.125e-6, 6.25e-7, 1.5625e-7, 3.125e-8, 6.25e-9, 1.5625e-9};
inline constexpr std::array<double, kRangeCount> kWattsPerCount = {
    0.000390625, 7.8125e-05, 1.5625e-05, 3.125e-06, 7.8125e-07, 1.5625e-7, 3.125e-8, 7.8125e-9};
inline constexpr std::array<double, kRangeCount> kSiemensPerCount = {
    3.125e-05, 3.125e-06, 6.25e-07, 1.25e-07, 3.125e-8, 6.25e-9, 1.25e-9, 3.125e-10};
inline constexpr double kOhmsPerEsrCount = 7.6294e-6;
// The full scale of a range holds this many counts.
inline constexpr int kCountsPerRange = 32000;
inline constexpr double fullScaleAmps(int range) { return kCountsPerRange * kAmpsPerCount[range]; }

// Measured values into frame fields.
std::int16_t voltageCode(double volts);
std::int16_t currentMantissa(double amps, int range);
// The finest range whose full scale still holds `amps`.
int rangeFor(double amps);
std::uint16_t esrWord(double ohms);

// A time since the start of a step as a 16-bit mantissa shifted left by a 4-bit exponent.
struct StepTime {
    std::uint16_t mantissa = 0;
    std::uint8_t exponent = 0;
};
StepTime stepTime(std::uint64_t ticks);

// Program codes into SI values; an optional field sent as 0xFFFF is not set.
double voltageFromCode(std::uint16_t code);
std::optional<double> optionalVoltage(std::uint16_t code);
double currentFromCode(std::uint16_t code, int range);
double powerFromCode(std::uint16_t code, int range);
// Resistances travel as negative conductances; zero conductance is an open circuit.
double resistanceFromCode(std::uint16_t code, int range);
std::optional<double> limitCurrentFromCode(std::uint16_t code);
std::uint64_t durationTicks(std::uint32_t code);

}  // namespace vez::sim
