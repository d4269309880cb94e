/*
 * Stands in for a measured channel with a straight voltage ramp at constant current. start picks
 * one step and sets the time origin, advance stores the points that have fallen due, and both
 * refresh the shared reading through measure. Stopping sets the idle mode, which advance checks
 * first.
 */
#include "sim/ramp_engine.h"

#include <algorithm>

#include "sim/units.h"
#include "sim/wire.h"

namespace vez::sim {

namespace {

constexpr double kStartVolts = 3.0;
constexpr double kVoltsPerHour = 1.2;
constexpr double kDefaultAmps = 0.5;

}  // namespace

void RampEngine::start(const DeviceProgram& program, int, Ticks now) {
    // Leading empty slots are skipped; a program of nothing but empty slots runs as a
    // constant-current charge reported at step 0.
    const auto first = std::find_if(program.steps.begin(), program.steps.end(),
                                    [](const ProgramStep& s) { return s.type != StepType::None; });
    const ProgramStep step = first == program.steps.end() ? ProgramStep{} : *first;
    const auto index = static_cast<std::uint8_t>(first - program.steps.begin());
    reading_ = {};
    reading_.mode =
        step.type == StepType::None ? runningMode(StepType::ChargeCc) : runningMode(step.type);
    reading_.stepIndex = step.type == StepType::None ? 0 : index;
    reading_.cycle = index < kPreparationSteps ? 0 : 1;
    // Only the constant-current types have a level in amperes; another level could be watts or
    // volts, so those steps take the default current.
    current_ = step.type == StepType::ChargeCc || step.type == StepType::DischargeCc ? step.level
                                                                                     : kDefaultAmps;
    reading_.range = static_cast<std::uint8_t>(rangeFor(current_));
    stepStart_ = now;
    period_ = dataPeriodTicks(program.dataPeriodCode);
    // The first point falls due at once, at step time 0.
    nextPoint_ = now;
    measure(now);
}

void RampEngine::stop(Ticks) {
    reading_.mode = kModeIdle;
    reading_.current = 0;
}

void RampEngine::advance(Ticks now, PointSink& sink) {
    if (reading_.mode == kModeIdle) return;
    // Catches up on every point missed since the last call: with a period of 10 ticks and a call
    // at tick 25, points go out at 0, 10 and 20. The period must be above zero for the loop to
    // end.
    while (nextPoint_ <= now) {
        measure(nextPoint_);
        sink.store({.channel = channel_,
                    .cycle = reading_.cycle,
                    .stepIndex = reading_.stepIndex,
                    .mode = reading_.mode,
                    .stepTicks = nextPoint_ - stepStart_,
                    .voltage = reading_.voltage,
                    .current = reading_.current,
                    .range = reading_.range});
        nextPoint_ += period_;
    }
    // Points are measured at their due times; this brings the live reading up to now.
    measure(now);
}

void RampEngine::measure(Ticks at) {
    const double hours = static_cast<double>(at - stepStart_) * kTickSeconds / 3600.0;
    // One hour in, this gives 4.2 V; the cap of 5.1 V is reached after 1.75 hours.
    reading_.voltage = std::min(kStartVolts + kVoltsPerHour * hours, 5.1);
    reading_.current = current_;
}

}  // namespace vez::sim

namespace vez::sim {

EngineFactory rampEngines() {
    return [](std::uint8_t channel) { return std::make_unique<RampEngine>(channel); };
}

}  // namespace vez::sim
