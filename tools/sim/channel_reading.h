#pragma once
// What a channel shows at one instant: the channel fields of a status frame.

#include <cstdint>

namespace vez::sim {

// Zero, as a status frame slot without a channel behind it.
struct ChannelReading {
    std::uint8_t mode = 0;
    std::uint32_t cycle = 0;
    std::uint8_t stepIndex = 0;
    double voltage = 0;
    double current = 0;
    std::uint8_t range = 0;
    double esr = 0;
};

}  // namespace vez::sim
