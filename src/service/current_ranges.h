#pragma once
// The analyzer's eight current ranges as calibration and verification route and measure
// them: full scale, the switch's meter input and the reference meter's range.

#include <array>
#include <string_view>

#include "service/procedure.h"
#include "service/service_terms.h"

namespace vez {

struct CurrentRange {
    std::string_view name;   // "2500мА"
    std::string_view token;  // of the progress label names: "2500"
    double fullScale;        // A
    int meterRange;          // 1..11 of the meter's table
};

inline constexpr std::array<CurrentRange, 8> kCurrentRanges = {{
    {"2500мА", "2500", 2.5, 11},
    {"500мА", "500", 0.5, 10},
    {"100мА", "100", 0.1, 9},
    {"20мА", "20", 0.02, 8},
    {"5мА", "5", 0.005, 8},
    {"1мА", "1", 0.001, 7},
    {"200мкА", "02", 0.0002, 6},
    {"50мкА", "005", 0.00005, 6},
}};

// The 2500 mA and 500 mA ranges go through the meter's 10 A input, the rest through 200 mA.
inline constexpr int relayMeterBit(std::size_t range) {
    return range < 2 ? kRelayMeter10A : kRelayMeter200mA;
}

// Changing to a range, after the voltage part or the range before: the switch input and
// the meter range. The first range also leaves the supply off and the polarity "Нет".
StepAction rangeChange(std::size_t range);
// The relay word (besides the channel bit) that the part before leaves.
int relayBefore(std::size_t range);

}  // namespace vez
