#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "core/live_state.h"

namespace vez {

inline constexpr int kSteps = 48;

// The device form of one program step: what the step encoder turns into a slot.
// p1..p6 are SI values (A, W, ohm, V, s); notSet marks an unset optional value.
struct DeviceStep {
    std::uint8_t typeCode = 0;  // 0 = no step, 1..16
    double p1 = 0.0, p2 = 0.0, p3 = 0.0, p4 = 0.0, p5 = 0.0, p6 = 0.0;
    bool minusDu = false;
    std::uint8_t currentRange = 0;  // the operator's range choice, 0..7
    std::uint8_t esrPeriodCode = 0;  // 0 = no ESR measurement
    std::uint8_t esrDurationCode = 0;
    std::string text{};  // step description
};

using DeviceProgram = std::array<DeviceStep, kSteps>;

}  // namespace vez
