#include "sim/bench_instruments.h"

#include <gtest/gtest.h>

#include "sim/cell_engine.h"
#include "sim/device.h"
#include "test_wire.h"

namespace vez::sim {
namespace {

TEST(BenchMeter, ReadsWhatTheRelaysRouteToIt) {
    BenchWiring w;
    w.supplyVolts = 3.0;
    w.channelCurrents[1] = 0.1;
    w.channelCurrents[4] = -2.5;
    const struct {
        std::uint16_t relays;
        bool current;
        double expected;
    } cases[] = {
        {0x0902, false, 3.0},   // channel 2, V, "ПП"
        {0x1102, false, -3.0},  // "ОП"
        {0x0102, false, 0.0},   // no polarity: nothing on the input
        {0x0802, false, 0.0},   // V input not routed
        {0x0202, true, 0.1},    // channel 2 on 200 mA
        {0x0410, true, -2.5},   // channel 5 on 10 A
        {0x0206, true, 0.0},    // two channels at once: nothing sensible
        {0x0902, true, 0.0},    // the current input is not routed
    };
    for (const auto& c : cases) {
        w.relays = c.relays;
        EXPECT_EQ(MeterDevice::input(w, c.current), c.expected) << std::hex << c.relays;
    }
}

TEST(BenchMeter, ReadsTheCurrentAChannelDrivesNotTheOneItReports) {
    Device device(DeviceConfig{}, cellEngines(CellParameters{}, 1));
    const Packet p = test::calibrationPacket(2, 89, 0);  // 2.5 A range, sensor at level H
    device.receive(*readPacket(p.data()), p.data());
    const BenchWiring w = benchWiring(device, kRelayMeter10A | 0x02, 0);
    EXPECT_EQ(MeterDevice::input(w, true), device.drivenCurrent(1));
    EXPECT_NEAR(MeterDevice::input(w, true), 2.5, 0.01);
    EXPECT_NE(MeterDevice::input(w, true), device.channel(1).current);
}

TEST(BenchMeter, RepliesInTheInstrumentsShape) {
    EXPECT_EQ(meterReply(2.99871234), "2.99871234E+00\n");
    EXPECT_EQ(meterReply(-0.00123456789), "-1.23456789E-03\n");
    EXPECT_EQ(meterReply(0), "0.00000000E+00\n");
}

}  // namespace
}  // namespace vez::sim
