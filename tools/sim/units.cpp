/*
 * Turns measured values into frame codes and program codes into physical values. On the way out,
 * values too large for their field stick at its limit instead of wrapping. A current code means
 * something only together with its range, so both directions must use the same one.
 */
#include "sim/units.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "sim/wire.h"

namespace vez::sim {

namespace {

constexpr std::uint16_t kNotSet = 0xFFFF;

std::int16_t clamp16(double counts) {
    // Halves round up, so -2.5 gives -2. Clamping precedes the cast because converting an
    // out-of-range double is undefined.
    return static_cast<std::int16_t>(std::clamp(std::floor(counts + 0.5), -32768.0, 32767.0));
}

}  // namespace

std::int16_t voltageCode(double volts) { return clamp16(volts / kVoltsPerCount); }

std::int16_t currentMantissa(double amps, int range) {
    return clamp16(amps / kAmpsPerCount[range]);
}

int rangeFor(double amps) {
    const double a = std::abs(amps);
    // Tries the finest range first: 0.04 A exceeds range 3 (0.02 A) and fits range 2 (0.1 A).
    // Range 0 also takes whatever exceeds them all.
    for (int r = kRangeCount - 1; r > 0; --r) {
        if (a <= fullScaleAmps(r)) return r;
    }
    return 0;
}

std::uint16_t esrWord(double ohms) {
    double m = std::max(0.0, ohms) / kOhmsPerEsrCount;
    unsigned e = 0;
    // From 1023.5 on, rounding would need an eleventh bit. 2000 counts become mantissa 1000 with
    // exponent 1.
    while (m >= 1023.5 && e < 63) {
        m *= 0.5;
        ++e;
    }
    const auto mantissa = static_cast<unsigned>(std::min(1023.0, std::floor(m + 0.5)));
    return static_cast<std::uint16_t>((e << 10) | mantissa);
}

StepTime stepTime(std::uint64_t ticks) {
    std::uint8_t e = 0;
    // Halving drops low bits: 100001 ticks become 50000 with exponent 1.
    while (ticks > 0xFFFF && e < 15) {
        ticks >>= 1;
        ++e;
    }
    return {static_cast<std::uint16_t>(std::min<std::uint64_t>(ticks, 0xFFFF)), e};
}

double voltageFromCode(std::uint16_t code) {
    return static_cast<std::int16_t>(code) * kVoltsPerCount;
}

std::optional<double> optionalVoltage(std::uint16_t code) {
    if (code == kNotSet) return std::nullopt;
    return voltageFromCode(code);
}

double currentFromCode(std::uint16_t code, int range) {
    return static_cast<std::int16_t>(code) * kAmpsPerCount[range & 7];
}

double powerFromCode(std::uint16_t code, int range) {
    return static_cast<std::int16_t>(code) * kWattsPerCount[range & 7];
}

double resistanceFromCode(std::uint16_t code, int range) {
    const double siemens = std::abs(static_cast<std::int16_t>(code) * kSiemensPerCount[range & 7]);
    return siemens > 0 ? 1.0 / siemens : std::numeric_limits<double>::infinity();
}

std::optional<double> limitCurrentFromCode(std::uint16_t code) {
    if (code == kNotSet) return std::nullopt;
    // Eleven bits of mantissa under five of exponent: 0x0BE8 is 1000 * 2, or 2000 counts of the
    // finest range.
    return std::ldexp(code & 0x7FF, code >> 11) * kAmpsPerCount[7];
}

std::uint64_t durationTicks(std::uint32_t code) {
    // Widened before the shift, since 20 bits moved by up to 15 need 35.
    return static_cast<std::uint64_t>(code & 0xFFFFF) << ((code >> 20) & 0xF);
}

}  // namespace vez::sim
