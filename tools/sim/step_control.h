#pragma once
// How a channel drives its cell through one sample of a step, and when the step is over.

#include "sim/cell.h"
#include "sim/device_program.h"
#include "sim/modes.h"

namespace vez::sim {

// The full scale of one channel.
inline constexpr double kChannelAmps = 2.5;
inline constexpr double kChannelVolts = 5.12;

struct StepState {
    Ticks elapsed = 0;  // since the step began
    double startVoltage = 0;
    double peakVoltage = 0;
    bool secondLevel = false;  // pulses: the second level is on; sweeps: falling
};

// The current into the cell, for the whole group of `groupSize` channels.
double groupCurrent(const ProgramStep& step, const StepState& state, const Cell& cell,
                    int groupSize);

// Whether the step has reached one of its end conditions, given the measured voltage and the
// channel's own current after the last sample.
bool stepEnds(const ProgramStep& step, const StepState& state, double volts, double amps,
              double voltageStep);

std::uint8_t stepMode(const ProgramStep& step, const StepState& state);

}  // namespace vez::sim
