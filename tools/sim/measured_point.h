#pragma once
// One point a channel measured, in physical units, before it is packed into a record.

#include <cstdint>

namespace vez::sim {

struct MeasuredPoint {
    std::uint8_t channel = 0;  // 0-based
    std::uint32_t cycle = 0;
    std::uint8_t stepIndex = 0;
    std::uint8_t mode = 0;
    std::uint64_t stepTicks = 0;  // device ticks since the start of the step
    double voltage = 0;           // V
    double current = 0;           // A, discharge negative
    std::uint8_t range = 0;       // current range the point was measured in
    double esr = 0;               // ohm, 0 when not measured
};

}  // namespace vez::sim
