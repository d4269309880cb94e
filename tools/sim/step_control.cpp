/*
 * Turns a program step and its running state into a group current, judges when the step is over
 * and picks the mode code for it. The level in force goes through the cell model to become amps,
 * and is then held to the step's direction and the channels' full scale. The end test works on the
 * voltage and current measured after that. Nothing here changes StepState, so the caller must keep
 * its time, start voltage, peak and second-level flag current between calls.
 */
#include "sim/step_control.h"

#include <algorithm>
#include <cmath>

namespace vez::sim {

namespace {

double fraction(const StepState& s, Ticks duration) {
    // Zero duration counts as complete, which avoids a division by zero and puts a sweep straight
    // at level2. At 50 of 200 ticks the fraction is 0.25, so a sweep from 1 to 3 stands at 1.5.
    return duration == 0 ? 1.0 : std::min(1.0, static_cast<double>(s.elapsed) / duration);
}

// Levels are per channel, but the cell sees the whole group: power and current grow with n,
// resistance shrinks, voltage stays. With n = 4, a level of 8 ohm loads the cell with 2 ohm.
double drive(StepType kind, double level, const Cell& cell, int n) {
    switch (kind) {
        case StepType::ChargeCp:
        case StepType::DischargeCp:
        case StepType::PulseP:
        case StepType::SweepP:
            return cell.currentForPower(level * n);
        case StepType::DischargeCr:
        case StepType::PulseR:
        case StepType::SweepR:
            return cell.currentForResistance(level / n);
        case StepType::TopUpCv:
        case StepType::FinalDischargeCv:
        case StepType::SweepU:
            return cell.currentForVoltage(level);
        case StepType::Rest:
        case StepType::RecorderU:
        case StepType::None:
            return 0;
        default:
            return level * n;
    }
}

bool reaches(double volts, double target, bool rising) {
    return rising ? volts >= target : volts <= target;
}

}  // namespace

double groupCurrent(const ProgramStep& step, const StepState& s, const Cell& cell, int n) {
    double amps = 0;
    switch (step.type) {
        case StepType::SweepU:
        case StepType::SweepI:
        case StepType::SweepP:
        case StepType::SweepR: {
            const double level =
                step.level + (step.level2 - step.level) * fraction(s, step.durationTicks);
            amps = drive(step.type, level, cell, n);
            break;
        }
        case StepType::PulseI:
        case StepType::PulseP:
        case StepType::PulseR:
            amps = drive(step.type, s.secondLevel ? step.level2 : step.level, cell, n);
            break;
        default:
            amps = drive(step.type, step.level, cell, n);
            break;
    }
    // A CV step only pushes its own way: charge for top-up, discharge for the final one.
    if (step.type == StepType::TopUpCv) amps = std::max(amps, 0.0);
    if (step.type == StepType::FinalDischargeCv) amps = std::min(amps, 0.0);
    // The clamp comes last so that it also bounds the currents the cell model asks for; a group of
    // 2 stays within 5 A either way.
    const double limit = kChannelAmps * n;
    return std::clamp(amps, -limit, limit);
}

bool stepEnds(const ProgramStep& step, const StepState& s, double volts, double amps,
              double voltageStep) {
    const bool pulse = isPulse(step.type);
    // The time limit comes before the switch, so it ends steps of any type, and a zero limit ends
    // one at once.
    if (s.elapsed >= (pulse ? step.totalTicks : step.durationTicks)) return true;
    switch (step.type) {
        case StepType::ChargeCc:
        case StepType::ChargeCp:
            if (step.minusDu && s.peakVoltage - volts >= voltageStep) return true;
            return step.endVoltage && volts >= *step.endVoltage;
        case StepType::DischargeCc:
        case StepType::DischargeCp:
        case StepType::DischargeCr:
            return step.endVoltage && volts <= *step.endVoltage;
        case StepType::TopUpCv:
        case StepType::FinalDischargeCv:
            // Give the current one sample to settle before judging it.
            return step.endCurrent && s.elapsed > kSampleTicks &&
                   std::abs(amps) <= std::abs(*step.endCurrent);
        // The sum of both levels gives the net direction: 2 and -0.5 make 1.5, so the voltage must
        // rise to its limit.
        case StepType::PulseI:
        case StepType::PulseP:
        case StepType::PulseR:
            // Resistance pulses always discharge; current and power pulses go by their sign.
            return step.endVoltage &&
                   reaches(volts, *step.endVoltage,
                           step.type != StepType::PulseR && step.level + step.level2 > 0);
        // The start voltage sets the direction: a limit of 3 V waits for a rise from 2 V, but for
        // a fall from 4 V.
        case StepType::RecorderU:
            return step.endVoltage &&
                   reaches(volts, *step.endVoltage, *step.endVoltage > s.startVoltage);
        default:
            return false;
    }
}

std::uint8_t stepMode(const ProgramStep& step, const StepState& s) {
    // Levels are compared with their sign, so a sweep from -1 to -2 is falling.
    const bool falling = step.level2 < step.level;
    switch (step.type) {
        case StepType::SweepU:
        case StepType::SweepI:
        case StepType::SweepP:
            return runningMode(step.type, falling);
        case StepType::PulseI:
        case StepType::PulseP:
            return runningMode(step.type, s.secondLevel);
        default:
            return runningMode(step.type);
    }
}

}  // namespace vez::sim
