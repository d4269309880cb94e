/*
 * Turns the small codes of a test program into what a channel works with: the mode code it
 * reports, and its recording and ESR times. Each function indexes its own constant table and keeps
 * no state. They differ on codes out of range: the first two fall back to a default, while the ESR
 * functions use only the low four bits.
 */
#include "sim/modes.h"

#include <array>
#include <cmath>

#include "sim/wire.h"

namespace vez::sim {

std::uint8_t runningMode(StepType type, bool second) {
    struct Pair {
        std::uint8_t first, second;
    };
    // Indexed by StepType's numeric value, so a row added or moved here needs the same change in
    // the enum. Equal numbers in a row mean the type has no separate second code.
    static constexpr std::array<Pair, 17> kModes = {{
        {kModeIdle, kModeIdle},  // no step
        {10, 17},                // charge CC
        {12, 19},                // charge CP
        {14, 22},                // top-up CV
        {11, 16},                // discharge CC
        {13, 18},                // discharge CP
        {20, 20},                // discharge CR
        {15, 21},                // final discharge CV
        {23, 24},                // rest
        {25, 26},                // sweep U
        {29, 30},                // sweep I
        {33, 34},                // sweep P
        {37, 37},                // sweep R
        {38, 39},                // pulses I
        {42, 43},                // pulses P
        {46, 46},                // pulses R
        {47, 48},                // recorder U
    }};
    const auto index = static_cast<std::size_t>(type);
    // A step type past the table reports idle instead of reading beyond the array.
    if (index >= kModes.size()) return kModeIdle;
    return second ? kModes[index].second : kModes[index].first;
}

Ticks dataPeriodTicks(std::uint8_t code) {
    static constexpr std::array<double, 16> kSeconds = {0,  0.1, 0.2, 0.5, 1,   2,    5,    10,
                                                        20, 60,  120, 300, 600, 1200, 3600, 7200};
    // Code 0 means every sample, so the table's leading 0 is never used as a period. Codes above
    // 15 are treated the same way.
    if (code == 0 || code >= kSeconds.size()) return kSampleTicks;
    // Rounds to the nearest tick, as a period need not be a whole number of ticks.
    return static_cast<Ticks>(std::llround(kSeconds[code] / kTickSeconds));
}

double esrPeriodSeconds(std::uint8_t code) {
    static constexpr std::array<double, 16> kSeconds = {
        0, 0.99, 1.99, 4.99, 9.99, 20, 60, 120, 300, 600, 1200, 3600, 7200, 18000, 36000, 86400};
    // The mask keeps the index inside the table: code 0x12 reads entry 2, 1.99 s. Code 0 returns
    // 0, which is no usable period.
    return kSeconds[code & 0x0F];
}

double esrPulseSeconds(std::uint8_t code) {
    static constexpr std::array<double, 16> kSeconds = {0.0008, 0.0015, 0.003, 0.009, 0.016, 0.029,
                                                        0.06,   0.11,   0.22,  0.52,  1.02,  2.02,
                                                        5.02,   10.02,  20.02, 60.02};
    // Masked likewise, but here code 0 is a real duration, 0.8 ms.
    return kSeconds[code & 0x0F];
}

}  // namespace vez::sim
