/*
 * Converts physical values into signed counts or mantissa-exponent codes. The automatic encoders
 * for current and power start at the finest range and go coarser until the count fits, leaving the
 * choice in the caller's register; the in-range encoders take a given range and cap the count
 * instead. Resistances are encoded as negated conductance, so fewer ohms mean a larger magnitude.
 */
#include "link/value_encoders.h"

#include "link/units.h"

#include <algorithm>
#include <cmath>

namespace vez {
namespace {

double roundHalfUp(double x) { return std::floor(x + 0.5); }

std::int16_t withSign(double count, double value) {
    return static_cast<std::int16_t>(value < 0 ? -count : count);
}

// Finest range whose count stays within the limit; range 0 in any case.
std::int16_t encodeAuto(std::uint8_t& rangeRegister, double value, double maxMagnitude,
                        const std::array<double, 8>& multiplier, double countLimit) {
    if (value == 0.0) return 0;  // keeps the range of the step before
    const double a = std::min(std::fabs(value), maxMagnitude);
    int range = 7;
    double n = roundHalfUp(a * multiplier[range]);
    // 0.3 A gives 96000 counts in range 2, over the limit of 32000, and 19200 in range 1, which is
    // taken.
    while (range > 0 && n > countLimit) {
        --range;
        n = roundHalfUp(a * multiplier[range]);
    }
    rangeRegister = static_cast<std::uint8_t>(range);
    return withSign(n, value);
}

std::int16_t encodeInRange(double value, double perCount) {
    return withSign(std::min(roundHalfUp(std::fabs(value) / perCount), 32000.0), value);
}

std::uint8_t resistanceRange(double ohms) {
    static constexpr std::array<double, 7> kThresholds = {5e-5, 0.0002, 0.001, 0.005,
                                                          0.02, 0.1,    0.5};
    const double g = 5.0 / ohms;
    // 100 ohm gives g = 0.05, which exceeds five thresholds, hence range 2.
    int exceeded = 0;
    for (double t : kThresholds) exceeded += g > t ? 1 : 0;
    return static_cast<std::uint8_t>(7 - exceeded);
}

// The floor just under 1 ohm keeps zero out of the divisions.
double resistanceMagnitude(double ohms) { return std::max(std::fabs(ohms), 0.99999999); }

}  // namespace

std::int16_t encodeVoltage(double volts) {
    const double n = roundHalfUp(volts * 6400.0);
    return static_cast<std::int16_t>(std::clamp(n, -32768.0, 32767.0));
}

std::uint16_t encodeLimitCurrent(double amperes) {
    double a = std::fabs(amperes) * 6.4e8;
    int e = 0;
    while (a > 2047.0) {
        a *= 0.5;
        if (++e == 32) return 0xFFFF;
    }
    // The loop leaves a at 2047 or less, so rounding cannot carry into the exponent. 1 A ends with
    // e = 19 and 1221, giving 40133.
    return static_cast<std::uint16_t>(e * 2048 + static_cast<int>(roundHalfUp(a)));
}

std::uint32_t encodeDuration(double seconds) {
    // The cap keeps the tick count below 2^32. 10800 s is 1647949 ticks, halved once to 823974
    // with e = 1, giving 1872550.
    const double a = std::min(std::fabs(seconds), 28147497.0);
    auto n = static_cast<std::uint32_t>(roundHalfUp(a * 152.587890625));
    std::uint32_t e = 0;
    while (n > 1048575) {
        n >>= 1;
        if (++e > 15) return 0xFFFFFF;
    }
    return n + e * 1048576;
}

std::int16_t encodeCurrentAuto(std::uint8_t& rangeRegister, double amperes) {
    return encodeAuto(rangeRegister, amperes, 2.50000001, kCurrentMultiplier, 32000);
}

std::int16_t encodeCurrentInRange(std::uint8_t range, double amperes) {
    return encodeInRange(amperes, kAmperesPerCount[range & 7]);
}

std::int16_t encodePowerAuto(std::uint8_t& rangeRegister, double watts) {
    // Powers change to a coarser range above 3200 counts. Range 0 has no coarser one, so 11.25 W
    // still goes out as 28800.
    return encodeAuto(rangeRegister, watts, 11.2500001, kPowerMultiplier, 3200);
}

std::int16_t encodePowerInRange(std::uint8_t range, double watts) {
    return encodeInRange(watts, kWattsPerCount[range & 7]);
}

std::int16_t encodeResistanceAuto(std::uint8_t& rangeRegister, double ohms) {
    const double a = resistanceMagnitude(ohms);
    rangeRegister = resistanceRange(a);
    return encodeResistanceInRange(rangeRegister, a);
}

std::int16_t encodeResistanceInRange(std::uint8_t range, double ohms) {
    const double a = resistanceMagnitude(ohms);
    const double n = std::min(roundHalfUp((1.0 / a) / kSiemensPerCount[range & 7]), 32000.0);
    return static_cast<std::int16_t>(-n);
}

}  // namespace vez
