#pragma once
// A test program as the device holds it after decoding a program packet: SI values, with
// the optional fields that the workstation left unset kept as empty.

#include <array>
#include <cstdint>
#include <optional>

#include "sim/wire.h"

namespace vez::sim {

// Step type codes of the slot's Md byte (bit 7 is the -dU flag, kept apart).
enum class StepType : std::uint8_t {
    None = 0,
    ChargeCc = 1,
    ChargeCp = 2,
    TopUpCv = 3,
    DischargeCc = 4,
    DischargeCp = 5,
    DischargeCr = 6,
    FinalDischargeCv = 7,
    Rest = 8,
    SweepU = 9,
    SweepI = 10,
    SweepP = 11,
    SweepR = 12,
    PulseI = 13,
    PulseP = 14,
    PulseR = 15,
    RecorderU = 16,
};

bool isPulse(StepType type);

// One step; which fields matter depends on the type:
//  CC/CP/CR steps: level = A, W or ohm; endVoltage; duration.
//  CV steps: level = V; endCurrent; duration.
//  Sweeps: level -> level2 over duration (V, A, W or ohm).
//  Pulses: level for duration, then level2 for duration2, until endVoltage or totalDuration.
//  Recorder: endVoltage; duration.
struct ProgramStep {
    StepType type = StepType::None;
    bool minusDu = false;
    std::uint8_t range = 0;   // current range of the step (of the first level for pulses)
    std::uint8_t range2 = 0;  // pulses: current range of the second level
    double level = 0;
    double level2 = 0;
    std::optional<double> endVoltage;
    std::optional<double> endCurrent;
    std::uint64_t durationTicks = 0;
    std::uint64_t duration2Ticks = 0;
    std::uint64_t totalTicks = 0;
    std::uint8_t esrPeriodCode = 0;
    std::uint8_t esrDurationCode = 0;
};

inline constexpr std::size_t kPreparationSteps = 3;
inline constexpr std::size_t kFinalSteps = 3;

struct DeviceProgram {
    std::uint8_t channel = 0;  // 0-based
    std::uint8_t flags = 0;
    std::uint32_t cycles = 0;
    std::uint8_t dataPeriodCode = 0;
    std::uint8_t schemeMask = 0xFF;
    std::optional<double> voltageMin;
    std::optional<double> voltageMax;
    std::optional<double> chargeCurrentMax;
    std::optional<double> dischargeCurrentMax;
    std::optional<double> voltageStep;
    std::array<ProgramStep, kStepSlots> steps{};
};

}  // namespace vez::sim
