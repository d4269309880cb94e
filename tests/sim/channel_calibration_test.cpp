// A channel walked through its calibration and verification modes the way the workstation
// walks it: mode requests, and references computed from what the bench meter would read.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "sim/cell_engine.h"
#include "sim/device.h"
#include "sim/units.h"
#include "test_wire.h"

namespace vez::sim {
namespace {

constexpr std::uint8_t kChannel = 3;
constexpr std::size_t kIndex = kChannel - 1;
constexpr std::uint32_t kSeed = 7;
// The reference travels in units of 1/4000 of the full scale, so a channel calibrated with
// it is right to within half a unit.
constexpr double kCalibratedShare = 1.3e-4;

void send(Device& device, const Packet& p) { device.receive(*readPacket(p.data()), p.data()); }
void request(Device& device, std::uint8_t code, std::uint16_t value = 0) {
    send(device, test::calibrationPacket(kChannel, code, value));
}

Device makeDevice(std::uint32_t seed = kSeed) {
    return Device(DeviceConfig{}, cellEngines(CellParameters{}, 1), seed);
}

// A mode and, for voltage modes, what the bench supply puts on the terminals.
struct Point {
    std::uint8_t code;
    double volts = 0;
};

// One sensor with its two calibration levels and a verification point between them.
struct Scale {
    std::string name;
    double fullScale;
    bool current;
    Point high, low, between;
};

std::vector<Scale> scales() {
    std::vector<Scale> s = {{"UP", 5, false, {81, 5.0}, {83, 0.25}, {143, 2.0}},
                            {"UN", 5, false, {85, -5.0}, {87, -0.25}, {149, -2.0}}};
    const auto code = [](int c) { return Point{static_cast<std::uint8_t>(c)}; };
    for (int r = 0; r < kRangeCount; ++r) {
        // Sensor modes at level H and L, and the middle verification point of the range.
        s.push_back({"I" + std::to_string(r), fullScaleAmps(r), true, code(89 + 6 * r),
                     code(92 + 6 * r), code(154 + 4 * r)});
    }
    return s;
}

struct Measured {
    double truth;
    double reading;
};

// Puts the channel in the point's mode: what really is there and what the channel reports.
Measured measure(Device& device, const Scale& s, const Point& p) {
    if (!s.current) device.setTerminalVoltage(kIndex, p.volts);
    request(device, p.code);
    const ChannelReading r = device.channel(kIndex);
    if (s.current) return {device.drivenCurrent(kIndex), r.current};
    return {p.volts, r.voltage};
}

// The reference as the workstation sends it, from the meter's reading of the truth.
void calibrateSensor(Device& device, const Scale& s) {
    for (const Point& p : {s.high, s.low}) {
        const double truth = measure(device, s, p).truth;
        request(device, p.code, static_cast<std::uint16_t>(std::abs(truth) * 4000 / s.fullScale));
    }
}

// Error of a line y = gain * x + offset through two (x, y) pairs.
struct LineError {
    double gain;  // relative
    double offset;
};

LineError lineError(Measured a, Measured b) {
    const double gain = (a.reading - b.reading) / (a.truth - b.truth);
    return {gain - 1, a.reading - gain * a.truth};
}

void expectWithin(double value, double min, double max, const std::string& what) {
    EXPECT_GE(std::abs(value), min * (1 - 1e-9)) << what;
    EXPECT_LE(std::abs(value), max * (1 + 1e-9)) << what;
}

TEST(ChannelCalibration, ReportsEveryModeItIsAskedForAndDrivesItsRange) {
    Device device = makeDevice();
    std::vector<std::uint8_t> codes;
    for (int c = 80; c <= 135; ++c) codes.push_back(static_cast<std::uint8_t>(c));
    for (int c = 140; c <= 183; ++c) codes.push_back(static_cast<std::uint8_t>(c));
    for (const std::uint8_t code : codes) {
        request(device, code);
        const ChannelReading r = device.channel(kIndex);
        EXPECT_EQ(r.mode, code);
        const double driven = device.drivenCurrent(kIndex);
        if (code >= 88 && code <= 135) {
            const int range = (code - 88) / 6;
            EXPECT_EQ(r.range, range) << int{code};
            // Inside the workstation's windows: level H near full scale, level L low.
            const double share = driven / fullScaleAmps(range);
            if ((code - 88) % 6 < 3) {
                EXPECT_TRUE(share > 0.8 && share < 1.2) << int{code};
            } else {
                EXPECT_TRUE(share > 0 && share < 0.1) << int{code};
            }
        } else if (code >= 152) {
            EXPECT_EQ(r.range, (code - 152) / 4) << int{code};
            EXPECT_EQ(driven == 0, code % 4 == 0) << int{code};  // preparations drive nothing
        } else {
            EXPECT_EQ(driven, 0) << int{code};
        }
    }
    send(device, test::stopPacket(kChannel));
    EXPECT_EQ(device.channel(kIndex).mode, kModeIdle);
    EXPECT_EQ(device.drivenCurrent(kIndex), 0);
}

TEST(ChannelCalibration, UncalibratedErrorsLieWithinTheirBounds) {
    for (const Scale& s : scales()) {
        Device device = makeDevice();
        const LineError sensor = lineError(measure(device, s, s.high), measure(device, s, s.low));
        expectWithin(sensor.gain, 2e-4, s.current ? 6e-4 : 5e-4, s.name + " sensor gain");
        expectWithin(sensor.offset, s.current ? 1e-4 * s.fullScale : 0.5e-3,
                     s.current ? 5e-4 * s.fullScale : 2e-3, s.name + " sensor offset");
        if (!s.current) continue;
        // The preparations before the sensor modes drive the same nominal as they.
        const auto drive = [&](const Point& sensorMode, double nominal) {
            request(device, static_cast<std::uint8_t>(sensorMode.code - 1));
            return Measured{nominal, device.drivenCurrent(kIndex)};
        };
        const LineError setter =
            lineError(drive(s.high, s.fullScale), drive(s.low, s.fullScale / 20));
        expectWithin(setter.gain, 3e-4, 1e-3, s.name + " setter gain");
        expectWithin(setter.offset, 2e-4 * s.fullScale, 8e-4 * s.fullScale,
                     s.name + " setter offset");
    }
}

TEST(ChannelCalibration, ReferencesAtBothLevelsMakeTheSensorRightAcrossTheScale) {
    for (const Scale& s : scales()) {
        Device device = makeDevice();
        calibrateSensor(device, s);
        send(device, test::stopPacket(kChannel));  // the corrections outlive the mode
        EXPECT_EQ(device.channel(kIndex).mode, kModeIdle);
        for (const Point& p : {s.high, s.low, s.between}) {
            const Measured m = measure(device, s, p);
            EXPECT_NEAR(m.reading, m.truth, kCalibratedShare * s.fullScale)
                << s.name << " mode " << int{p.code};
        }
    }
}

TEST(ChannelCalibration, SetterModesMakeTheVerificationCurrentsRight) {
    const double nominals[kRangeCount][3] = {{2.5, 1.2, 0.6},         {0.5, 0.25, 0.12},
                                             {0.1, 0.05, 0.025},      {0.02, 0.012, 0.006},
                                             {0.005, 0.0025, 0.0012}, {0.001, 0.0005, 0.00025},
                                             {0.0002, 0.00012, 6e-5}, {0.00005, 0.000025, 0.00001}};
    for (int r = 0; r < kRangeCount; ++r) {
        const Scale s = scales()[static_cast<std::size_t>(2 + r)];
        Device device = makeDevice();
        const auto setterError = [&](int point) {
            request(device, static_cast<std::uint8_t>(153 + 4 * r + point));
            return std::abs(device.drivenCurrent(kIndex) - nominals[r][point]) / s.fullScale;
        };
        for (int point = 0; point < 3; ++point) EXPECT_GT(setterError(point), 2e-4) << s.name;
        calibrateSensor(device, s);
        request(device, static_cast<std::uint8_t>(s.high.code + 1), 1234);  // values ignored
        request(device, static_cast<std::uint8_t>(s.low.code + 1));
        send(device, test::stopPacket(kChannel));
        for (int point = 0; point < 3; ++point) {
            EXPECT_LT(setterError(point), 2e-4) << s.name << " point " << point;
        }
    }
}

// What the channel reads and drives in verification modes of both voltage sides and of the
// ranges 0 and 7; taking it changes nothing.
std::vector<double> fingerprint(Device& device, std::uint8_t channel = kChannel) {
    const std::size_t index = channel - 1u;
    std::vector<double> out;
    for (const double volts : {5.0, 0.25, -5.0, -0.25}) {
        device.setTerminalVoltage(index, volts);
        send(device, test::calibrationPacket(channel, 141, 0));
        out.push_back(device.channel(index).voltage);
    }
    device.setTerminalVoltage(index, std::nullopt);
    for (const std::uint8_t code : {153, 155, 181, 183}) {
        send(device, test::calibrationPacket(channel, code, 0));
        out.push_back(device.drivenCurrent(index));
        out.push_back(device.channel(index).current);
    }
    send(device, test::stopPacket(channel));
    return out;
}

TEST(ChannelCalibration, ErrorsFollowTheSeedAndDifferBetweenChannels) {
    Device device = makeDevice();
    Device same = makeDevice();
    Device other = makeDevice(kSeed + 1);
    const std::vector<double> mine = fingerprint(device);
    EXPECT_EQ(fingerprint(same), mine);
    const std::vector<double> otherSeed = fingerprint(other);
    const std::vector<double> neighbour = fingerprint(device, kChannel + 1);
    for (std::size_t i = 0; i < mine.size(); ++i) {
        EXPECT_NE(otherSeed[i], mine[i]) << i;
        EXPECT_NE(neighbour[i], mine[i]) << i;
    }
}

TEST(ChannelCalibration, ZeroValuesAndValuesOutsideSensorModesChangeNothing) {
    Device untouched = makeDevice();
    const std::vector<double> expected = fingerprint(untouched);
    const struct {
        std::uint8_t code;
        std::uint16_t value;
    } cases[] = {
        {81, 0},     {87, 0},    {89, 0},     {92, 0},                  // sensor modes, value 0
        {80, 4000},  {86, 200},  {88, 4000},  {91, 200},                // preparations
        {141, 3600}, {147, 400}, {152, 4000}, {153, 4000}, {183, 800},  // verification
    };
    for (const auto& c : cases) {
        Device device = makeDevice();
        request(device, c.code, c.value);
        EXPECT_EQ(fingerprint(device), expected) << int{c.code} << ' ' << c.value;
    }
    // Entering a setter mode sets the setter, whatever value comes with it.
    Device plain = makeDevice();
    Device valued = makeDevice();
    request(plain, 90);
    request(valued, 90, 4000);
    EXPECT_EQ(fingerprint(valued), fingerprint(plain));
}

}  // namespace
}  // namespace vez::sim
