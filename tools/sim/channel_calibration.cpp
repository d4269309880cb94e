#include "sim/channel_calibration.h"

namespace vez::sim {
namespace {

// The workstation sends the integer part of |ref| * 800 for voltages, and of |ref| in
// units of 1/4000 of the range's full scale for currents.
constexpr double kVoltsPerValue = 1.0 / 800;
constexpr double kValuesPerFullScale = 4000;

// The integer part was sent, so the true reference lies within the next unit: the middle
// of it is the best guess.
double reference(std::uint16_t value, double unit) { return (value + 0.5) * unit; }

std::size_t sideOf(double volts) { return volts < 0 ? 1 : 0; }
std::size_t index(int range) { return static_cast<std::size_t>(range); }

}  // namespace

void ChannelCalibration::receive(std::uint8_t code, std::uint16_t value, double terminalVolts) {
    code_ = code;
    mode_ = serviceMode(code);
    if (mode_.adjusts == Adjusts::Setter) adjustSetter(*mode_.range);
    if (mode_.adjusts == Adjusts::Sensor && value != 0) takeReference(value, terminalVolts);
}

void ChannelCalibration::leave() {
    code_.reset();
    mode_ = {};
}

void ChannelCalibration::takeReference(std::uint16_t value, double terminalVolts) {
    if (mode_.range) {
        const int r = *mode_.range;
        sensorFit_[index(r)].record(mode_.level, rawCurrent(r, drivenCurrent()),
                                    reference(value, fullScaleAmps(r) / kValuesPerFullScale));
    } else {
        const double volts = reference(value, kVoltsPerValue);
        voltageFit_[mode_.negative ? 1 : 0].record(mode_.level, rawVoltage(terminalVolts),
                                                   mode_.negative ? -volts : volts);
    }
}

// What the analyzer finds by stepping its setter: the command at which its own, already
// corrected, sensor reads the nominal.
void ChannelCalibration::adjustSetter(int range) {
    const std::size_t r = index(range);
    const double sensed =
        errors_.currentSensor[r].inverse(sensorFit_[r].line().inverse(mode_.amps));
    setterFit_[r].record(mode_.level, mode_.amps, errors_.currentSetter[r].inverse(sensed));
}

double ChannelCalibration::rawVoltage(double volts) const {
    return errors_.voltageSensor[sideOf(volts)](volts);
}

double ChannelCalibration::rawCurrent(int range, double amps) const {
    return errors_.currentSensor[index(range)](amps);
}

double ChannelCalibration::measuredVoltage(double volts) const {
    const double raw = rawVoltage(volts);
    return voltageFit_[sideOf(raw)].line()(raw);
}

double ChannelCalibration::drivenCurrent() const {
    // A nominal of 0 A leaves the output off, so the setter's offset does not show.
    if (!mode_.range || mode_.amps == 0) return 0;
    const std::size_t r = index(*mode_.range);
    return errors_.currentSetter[r](setterFit_[r].line()(mode_.amps));
}

ChannelReading ChannelCalibration::reading(ChannelReading idle, double terminalVolts) const {
    ChannelReading r = idle;
    r.mode = code_.value_or(idle.mode);
    r.voltage = measuredVoltage(terminalVolts);
    if (mode_.range) {
        r.range = static_cast<std::uint8_t>(*mode_.range);
        r.current = sensorFit_[index(r.range)].line()(rawCurrent(r.range, drivenCurrent()));
    }
    return r;
}

}  // namespace vez::sim
