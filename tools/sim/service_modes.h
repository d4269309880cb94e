#pragma once
// The analyzer's calibration modes (80..135) and verification modes (140..183): what a
// channel drives and which of its corrections it adjusts in each.

#include <cstdint>
#include <optional>

#include "sim/line_fit.h"

namespace vez::sim {

enum class Adjusts {
    Nothing,
    Sensor,  // a value the workstation sends in this mode is the reference of that level
    Setter,  // the setter is set so that the sensor reads the nominal at that level
};

struct ServiceMode {
    Adjusts adjusts = Adjusts::Nothing;
    Level level = Level::High;
    bool negative = false;     // a voltage mode on the negative terminal
    std::optional<int> range;  // current modes: the range driven and reported in
    double amps = 0;           // the nominal current driven
};

// Voltage modes, and codes the analyzer does not know, only report the terminal voltage.
ServiceMode serviceMode(std::uint8_t code);

}  // namespace vez::sim
