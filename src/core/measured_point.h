#pragma once
#include <cstdint>

namespace vez {

// One measured point as decoded from a record frame, in physical units.
struct MeasuredPoint {
    std::uint8_t channel = 0;  // 0..7
    std::uint32_t cycle = 0;   // 0 = preparation steps
    std::uint8_t stepIndex = 0;
    std::uint8_t mode = 0;
    double time = 0.0;     // s since the start of the step
    double voltage = 0.0;  // V
    double current = 0.0;  // A, discharge negative
    double esr = 0.0;      // ohm, 0 when the step measures none
};

}  // namespace vez
