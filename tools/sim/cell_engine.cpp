/*
 * Runs a program on one simulated cell in samples of fixed length. For each whole sample due,
 * advance() has sample() set the current, let the cell respond, update the reading and the totals,
 * and then test the program's limits and the step's end. The step then goes on, gives way to the
 * next one at the same tick, or ends the run. sampled_ marks the time the cell has reached, under
 * current or at rest, and both paths continue from it. Points, step totals and aging leave through
 * the sink given to advance().
 */
#include "sim/cell_engine.h"

#include <algorithm>

#include "sim/units.h"
#include "sim/wire.h"

namespace vez::sim {

namespace {

constexpr std::size_t kBodyEnd = kStepSlots - kFinalSteps;
constexpr double kSampleSeconds = kSampleTicks * kTickSeconds;

}  // namespace

CellEngine::CellEngine(std::uint8_t channel, const CellParameters& cell, std::uint32_t seed)
    : channel_(channel), cell_(cell, seed) {
    reading_.voltage = cell_.openCircuitVoltage();
    reading_.range = kRangeCount - 1;
}

// Slots of type None are skipped. `end` is exclusive, so an empty span finds nothing, which
// nextStep() relies on at a section's last slot.
std::optional<std::size_t> CellEngine::firstIn(std::size_t begin, std::size_t end) const {
    for (std::size_t s = begin; s < end; ++s) {
        if (program_.steps[s].type != StepType::None) return s;
    }
    return std::nullopt;
}

std::optional<CellEngine::Position> CellEngine::firstStep() const {
    if (auto s = firstIn(0, kPreparationSteps)) return Position{0, *s};
    // Counting from the last preparation slot makes nextStep() leave that section at once, so a
    // program without preparation begins with the body as cycle 1.
    return nextStep({0, kPreparationSteps - 1});
}

std::optional<CellEngine::Position> CellEngine::nextStep(Position from) const {
    const std::size_t sectionEnd = from.step < kPreparationSteps ? kPreparationSteps
                                   : from.step < kBodyEnd        ? kBodyEnd
                                                                 : kStepSlots;
    if (auto s = firstIn(from.step + 1, sectionEnd)) return Position{from.cycle, *s};
    // The body starts over while cycles remain: with `cycles` 3, preparation runs as cycle 0, the
    // body as 1, 2 and 3, the final steps as 4. With `cycles` 0 the body is skipped and the final
    // steps run as cycle 1.
    if (sectionEnd == kPreparationSteps ||
        (sectionEnd == kBodyEnd && from.cycle < program_.cycles)) {
        if (auto s = firstIn(kPreparationSteps, kBodyEnd); s && program_.cycles > 0) {
            return Position{from.cycle + 1, *s};
        }
    }
    if (sectionEnd == kStepSlots) return std::nullopt;
    // The final steps run under a cycle number of their own, one past the count, so that
    // the last cycle's figures keep to the cycle.
    if (auto s = firstIn(kBodyEnd, kStepSlots)) return Position{program_.cycles + 1, *s};
    return std::nullopt;
}

void CellEngine::start(const DeviceProgram& program, int groupSize, Ticks now) {
    // Idle time must reach the cell before enter() takes reading_.voltage as the step's start
    // voltage.
    rest(now);
    program_ = program;
    groupSize_ = std::max(1, groupSize);
    period_ = dataPeriodTicks(program.dataPeriodCode);
    running_ = true;
    if (auto first = firstStep()) {
        enter(*first, now);
    } else {
        reading_.mode = kModeFinished;
        running_ = false;
    }
}

void CellEngine::stop(Ticks now) {
    // Time since the last whole sample passes at zero current; the interrupted step sends no
    // totals and no point.
    rest(now);
    running_ = false;
    reading_.mode = kModeIdle;
    reading_.current = 0;
    reading_.esr = 0;
}

// A `now` not past sampled_ moves nothing, so no stretch of time reaches the cell twice.
void CellEngine::rest(Ticks now) {
    if (now > sampled_) cell_.flow(0, static_cast<double>(now - sampled_) * kTickSeconds);
    sampled_ = std::max(sampled_, now);
    reading_.voltage = cell_.voltage(0);
}

void CellEngine::enter(Position at, Ticks now) {
    position_ = at;
    stepStart_ = now;
    // Due at once, so the step's first sample records a point whatever the data period.
    nextPoint_ = now;
    const ProgramStep& step = program_.steps[at.step];
    state_ = {.elapsed = 0, .startVoltage = reading_.voltage, .peakVoltage = reading_.voltage};
    totals_ = {
        .channel = channel_, .cycle = at.cycle, .stepIndex = static_cast<std::uint8_t>(at.step)};
    // The first measurement comes one full period into the step.
    nextEsrSeconds_ = step.esrPeriodCode ? esrPeriodSeconds(step.esrPeriodCode) : -1;
    reading_.cycle = at.cycle;
    reading_.stepIndex = static_cast<std::uint8_t>(at.step);
    reading_.mode = stepMode(step, state_);
    reading_.esr = 0;
}

void CellEngine::advance(Ticks now, PointSink& sink) {
    if (!running_) {
        rest(now);
        return;
    }
    while (running_ && sampled_ + kSampleTicks <= now) sample(sampled_ + kSampleTicks, sink);
    // If the run ended partway, the time left up to `now` passes at rest. While it runs, a
    // remainder shorter than a sample waits for the next call.
    if (!running_) rest(now);
}

void CellEngine::sample(Ticks at, PointSink& sink) {
    const ProgramStep& step = program_.steps[position_.step];
    state_.elapsed = at - stepStart_;
    if (isPulse(step.type)) {
        // With durations of 30 and 10 ticks, 75 ticks into the step is 75 % 40 = 35, the second
        // level. The minimum of 1 keeps the remainder defined when both are zero.
        const Ticks cycle = std::max<Ticks>(1, step.durationTicks + step.duration2Ticks);
        state_.secondLevel = state_.elapsed % cycle >= step.durationTicks;
    }
    double amps = groupCurrent(step, state_, cell_, groupSize_);
    // While ESR is measured the current pauses briefly every period; the cell gets the mean.
    double duty = 1;
    if (step.esrPeriodCode) {
        const double tp = esrPeriodSeconds(step.esrPeriodCode);
        // The pause adds to the period: 30 s with a pause of 1 s gives 30 / 31, about 0.97.
        duty = tp / (tp + esrPulseSeconds(step.esrDurationCode));
        const double seconds = static_cast<double>(state_.elapsed) * kTickSeconds;
        if (seconds >= nextEsrSeconds_) {
            // The whole group pauses, and the channel measures the jump over its own share
            // of the current: N times the cell's resistance, as the workstation reads a
            // master's points.
            reading_.esr =
                cell_.pulseResistance(esrPulseSeconds(step.esrDurationCode)) * groupSize_;
            nextEsrSeconds_ += tp;
        }
    }
    cell_.flow(amps * duty, kSampleSeconds);
    sampled_ = at;
    // The voltage belongs to the full current, not the mean, and is read after the flow, so it
    // shows the cell at the sample's end.
    const double volts =
        std::clamp(cell_.noisy(cell_.voltage(amps)), -kChannelVolts, kChannelVolts);
    const double channelAmps = amps / groupSize_;
    reading_.voltage = volts;
    reading_.current = channelAmps;
    reading_.range = static_cast<std::uint8_t>(
        std::min<int>(isPulse(step.type) && state_.secondLevel ? step.range2 : step.range,
                      rangeFor(channelAmps)));
    reading_.mode = stepMode(step, state_);
    state_.peakVoltage = std::max(state_.peakVoltage, volts);
    totals_.seconds = static_cast<double>(state_.elapsed) * kTickSeconds;
    totals_.chargeAh += channelAmps * duty * kSampleSeconds / 3600;
    totals_.energyWh += channelAmps * duty * volts * kSampleSeconds / 3600;

    if (at >= nextPoint_) {
        record(at, reading_.mode, sink);
        // Points keep to multiples of the period from the step's start, so they do not drift: with
        // a period of 100 ticks, a point at 120 puts the next at 200.
        nextPoint_ = stepStart_ + (state_.elapsed / period_ + 1) * period_;
    }
    // Limits come before the step's own end condition, and a limit ends the whole run.
    if (auto limit = limitReached(volts, amps)) {
        endStep(sink);
        finish(at, *limit, sink);
        return;
    }
    if (!stepEnds(step, state_, volts, channelAmps, program_.voltageStep.value_or(0.01))) return;
    // Closes the step with a point at its last sample, unless the data period has just stored one
    // there.
    if (lastPoint_ != at) record(at, reading_.mode, sink);
    endStep(sink);
    if (auto next = nextStep(position_)) {
        enter(*next, at);
    } else {
        finish(at, kModeFinished, sink);
    }
}

// Currents are the group's, not the channel's share. Discharge is negative, so its sign is turned:
// -3 A exceeds a limit of 2. A value equal to its limit passes.
std::optional<std::uint8_t> CellEngine::limitReached(double volts, double groupAmps) const {
    const DeviceProgram& p = program_;
    if (p.voltageMin && volts < *p.voltageMin) return kModeLimitUMin;
    if (p.voltageMax && volts > *p.voltageMax) return kModeLimitUMax;
    if (p.chargeCurrentMax && groupAmps > *p.chargeCurrentMax) return kModeLimitChargeCurrent;
    if (p.dischargeCurrentMax && -groupAmps > *p.dischargeCurrentMax) {
        return kModeLimitDischargeCurrent;
    }
    return std::nullopt;
}

void CellEngine::record(Ticks at, std::uint8_t mode, PointSink& sink) {
    lastPoint_ = at;
    sink.store({.channel = channel_,
                .cycle = position_.cycle,
                .stepIndex = static_cast<std::uint8_t>(position_.step),
                .mode = mode,
                .stepTicks = at - stepStart_,
                .voltage = reading_.voltage,
                .current = reading_.current,
                .range = reading_.range,
                .esr = reading_.esr});
}

void CellEngine::endStep(PointSink& sink) {
    sink.stepEnded(totals_);
    const Degradation fade = cell_.degradation();
    sink.cellAged({.channel = channel_,
                   .cycle = totals_.cycle,
                   .stepIndex = totals_.stepIndex,
                   .capacityAh = cell_.capacityAh(),
                   .seriesOhms = cell_.agedSeriesOhms(),
                   .equivalentCycles = cell_.equivalentCycles(),
                   .days = cell_.days(),
                   .cyclingLoss = fade.cycling,
                   .calendarLoss = fade.calendar,
                   .kneeLoss = fade.knee});
}

// The END point keeps the last voltage, shows zero current and still carries the last step's
// position and time.
void CellEngine::finish(Ticks at, std::uint8_t mode, PointSink& sink) {
    reading_.current = 0;
    reading_.mode = mode;
    record(at, mode, sink);
    running_ = false;
}

EngineFactory cellEngines(const CellParameters& cell, std::uint32_t seed) {
    return cellEngines(std::vector<CellParameters>{cell}, seed);
}

EngineFactory cellEngines(std::vector<CellParameters> cells, std::uint32_t seed) {
    return [cells = std::move(cells), seed](std::uint8_t channel) {
        const CellParameters& cell = cells[std::min<std::size_t>(channel, cells.size() - 1)];
        // Adding the channel to the seed gives channels with the same parameters a different
        // spread and noise, repeatable from run to run.
        return std::make_unique<CellEngine>(channel, cell, seed + channel);
    };
}

}  // namespace vez::sim
