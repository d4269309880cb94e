#pragma once
// What a channel shows at one instant: the channel fields of a status frame.

#include <cstdint>

#include "sim/modes.h"

namespace vez::sim {

struct ChannelReading {
    std::uint8_t mode = kModeIdle;
    std::uint32_t cycle = 0;
    std::uint8_t stepIndex = 0;
    double voltage = 0;
    double current = 0;
    std::uint8_t range = 0;
    double esr = 0;
};

}  // namespace vez::sim
