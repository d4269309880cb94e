#pragma once
// One channel's service side: the errors it is built with, the corrections its calibration
// memory holds, and the calibration or verification mode the workstation has put it in.

#include <array>
#include <cstdint>
#include <optional>

#include "sim/channel_errors.h"
#include "sim/channel_reading.h"
#include "sim/line_fit.h"
#include "sim/service_modes.h"

namespace vez::sim {

class ChannelCalibration {
public:
    explicit ChannelCalibration(const ChannelErrors& errors) : errors_(errors) {}

    // A calibration packet: the channel enters (or stays in) mode `code`. Entering a setter
    // mode sets the setter at its level; in a sensor mode a `value` other than 0 is the
    // reference of its level. `terminalVolts` is what is on the terminals now.
    void receive(std::uint8_t code, std::uint16_t value, double terminalVolts);
    // Back to normal operation; the corrections stay, as in the analyzer's own memory.
    void leave();
    std::optional<std::uint8_t> mode() const { return code_; }

    // A terminal voltage as the channel reports it, through its sensor and correction.
    double measuredVoltage(double volts) const;
    // The current the channel really drives in its mode.
    double drivenCurrent() const;
    // `idle` with the mode, the measured terminal voltage and the mode's current and range.
    ChannelReading reading(ChannelReading idle, double terminalVolts) const;

private:
    double rawVoltage(double volts) const;
    double rawCurrent(int range, double amps) const;
    void takeReference(std::uint16_t value, double terminalVolts);
    void adjustSetter(int range);

    ChannelErrors errors_;
    std::array<TwoPointFit, 2> voltageFit_;           // raw reading to volts, by side
    std::array<TwoPointFit, kRangeCount> sensorFit_;  // raw reading to amps
    std::array<TwoPointFit, kRangeCount> setterFit_;  // nominal amps to the setter's command
    std::optional<std::uint8_t> code_;
    ServiceMode mode_;
};

}  // namespace vez::sim
