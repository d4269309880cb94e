#pragma once
// The small measuring and setting errors every channel is built with: what calibration is
// for.

#include <array>
#include <cstddef>
#include <cstdint>

#include "sim/line_fit.h"
#include "sim/units.h"

namespace vez::sim {

// Each maps the true value to what the sensor reads, or the command to what the setter drives.
struct ChannelErrors {
    std::array<Line, 2> voltageSensor;  // positive, negative terminal voltages
    std::array<Line, kRangeCount> currentSensor;
    std::array<Line, kRangeCount> currentSetter;
};

// The same for the same seed and channel, different for every channel. Gain and offset have
// the same sign over the part of the scale each serves, so that the error never cancels
// there: gains 2e-4..5e-4 and offsets 0.5..2 mV for voltage; for current, relative to the
// range's full scale, sensors 2e-4..6e-4 and 1e-4..5e-4, setters 3e-4..1e-3 and 2e-4..8e-4.
ChannelErrors drawChannelErrors(std::uint32_t seed, std::size_t channel);

}  // namespace vez::sim
