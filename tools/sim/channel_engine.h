#pragma once
// What a channel does between two instants of device time: the replaceable part of the
// device. The device owns the protocol, the memory and the clock; an engine owns how its
// channel runs a program and what it measures.

#include <cstdint>
#include <functional>
#include <memory>

#include "sim/channel_reading.h"
#include "sim/device_program.h"
#include "sim/measured_point.h"
#include "sim/modes.h"

namespace vez::sim {

// What a channel delivered over one whole step, by its own exact integration.
struct StepTotals {
    std::uint8_t channel = 0;
    std::uint32_t cycle = 0;
    std::uint8_t stepIndex = 0;
    double seconds = 0;
    double chargeAh = 0;  // positive into the cell
    double energyWh = 0;
};

// How far a channel's cell had aged when a step ended.
struct CellCondition {
    std::uint8_t channel = 0;
    std::uint32_t cycle = 0;
    std::uint8_t stepIndex = 0;
    double capacityAh = 0;          // between the chemistry's empty and full ends, now
    double seriesOhms = 0;          // R0 at half charge
    double equivalentCycles = 0;    // charge moved / twice the capacity when new
    double days = 0;                // of the cell's life in the simulator
    double cyclingLoss = 0;         // fade by cause, fractions of the capacity when new
    double calendarLoss = 0;
    double kneeLoss = 0;
};

class PointSink {
public:
    virtual ~PointSink() = default;
    virtual void store(const MeasuredPoint& point) = 0;
    virtual void stepEnded(const StepTotals& totals) = 0;
    // After stepEnded, by engines whose object ages; sinks that keep no record of it need not.
    virtual void cellAged(const CellCondition&) {}
    // The workstation acknowledged a frame: every record stored before the `end`-th (counting
    // every record the device ever stored) left its memory. Only the device reports it.
    virtual void released(std::uint64_t /*end*/) {}
};

class ChannelEngine {
public:
    virtual ~ChannelEngine() = default;
    // Begins the program at `now` (device ticks since power-on); the channel leaves idle.
    // `groupSize` channels work in parallel under this one.
    virtual void start(const DeviceProgram& program, int groupSize, Ticks now) = 0;
    // Back to idle at once.
    virtual void stop(Ticks now) = 0;
    // Runs the channel up to `now`, storing each point it records.
    virtual void advance(Ticks now, PointSink& sink) = 0;
    virtual ChannelReading reading() const = 0;
};

using EngineFactory = std::function<std::unique_ptr<ChannelEngine>(std::uint8_t channel)>;

}  // namespace vez::sim
