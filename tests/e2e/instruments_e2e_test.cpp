// The serial instruments of the bench and the workstation's serial tick over real
// pseudo-terminals, with the analyzer and the switch over loopback TCP, all advanced
// together in simulated time: the meter reads what the switch routes to it.

#include <gtest/gtest.h>

#include <cmath>

#include "monitor/switch_view.h"
#include "service/instruments.h"
#include "service_bench.h"

namespace vez {
namespace {

class InstrumentBenchTest : public ::testing::Test {
protected:
    void advance(std::int64_t ms) { bench_.advance(ms); }
    bool advanceUntil(const std::function<bool()>& done, std::int64_t maxMs) {
        return bench_.advanceUntil(done, maxMs);
    }
    void route(SwitchSelection selection, std::uint16_t word) {
        station().switchSelection = selection;
        ASSERT_TRUE(
            advanceUntil([&] { return station().switchState.relayStateReported == word; }, 3000));
    }
    bool linksUp() { return bench_.linksUp(); }
    Station& station() { return bench_.bench.station; }

    test::ServiceBench bench_{::testing::UnitTest::GetInstance()->current_test_info()->name()};
};

TEST_F(InstrumentBenchTest, TheMeterReadsTheSupplyThroughTheSwitchWithEitherPolarity) {
    Station& s = station();
    ASSERT_TRUE(advanceUntil([&] { return linksUp(); }, 5000));
    route({2, 1, 1}, 0x0902);  // channel 2, meter V, "ПП"
    advance(1500);
    EXPECT_EQ(portStatus(s.meter.port), "Ok");
    EXPECT_EQ(portStatus(s.supply.port), "Ok");
    EXPECT_NEAR(s.meter.reading, 0, 1e-4) << "the supply's output is off";

    requestSupplyVoltage(s, 3);
    advance(3 * 750);
    EXPECT_NEAR(s.meter.reading, 3.0, 1e-3);
    EXPECT_EQ(s.meter.unitText, " V");
    // The channel reads the same supply through its own small error.
    const double channel = s.channels[1].voltage;
    EXPECT_NEAR(channel, 3.0, 0.01);
    EXPECT_GT(std::abs(channel - s.meter.reading), 1e-4);

    route({2, 1, 2}, 0x1102);  // "ОП"
    advance(2 * 750);
    EXPECT_NEAR(s.meter.reading, -3.0, 1e-3);

    requestSupplyOff(s);
    advance(3 * 750);
    EXPECT_NEAR(s.meter.reading, 0, 1e-4);
}

TEST_F(InstrumentBenchTest, TheCurrentInputReadsTheRoutedChannelsCharge) {
    Station& s = station();
    ASSERT_TRUE(advanceUntil([&] { return linksUp(); }, 5000));
    DeviceProgram& p = s.deviceSteps[1];
    p[3] = {.typeCode = 1, .p1 = 0.1, .p2 = 4.15, .p3 = 900};  // charge at 100 mA
    s.requests.cycles[1] = 1;
    s.requests.dataPeriodCode = 4;
    s.requests.voltageMin = s.requests.voltageMax = notSet;
    s.requests.chargeCurrentMax = s.requests.dischargeCurrentMax = notSet;
    s.programSet.selected = 1;
    s.requests.programRepeats = 50;
    ASSERT_TRUE(advanceUntil([&] { return s.channels[1].mode != kModeIdle; }, 3000));
    route({2, 2, 0}, 0x0202);  // channel 2, meter 200 mA
    // A meter that opens starts on 1000 V; the range is asked for once it is open.
    ASSERT_TRUE(advanceUntil([&] { return portStatus(s.meter.port) == "Ok"; }, 2000));
    requestMeterRange(s, 9);  // "200mA"
    advance(4 * 750);
    EXPECT_EQ(s.meter.unitText, " A");
    EXPECT_NEAR(s.meter.reading, 0.1, 2e-3);
    EXPECT_EQ(s.meter.display.substr(s.meter.display.size() - 2), " A");
}

TEST_F(InstrumentBenchTest, ALostSwitchShowsQuestionMarks) {
    Station& s = station();
    ASSERT_TRUE(advanceUntil([&] { return linksUp(); }, 5000));
    route({3, 1, 1}, 0x0904);
    EXPECT_NE(switchView(s).counter, "?");
    bench_.switchAlive = false;  // the switch falls silent
    advance(2700);
    EXPECT_FALSE(s.switchState.switchLinkUp);
    const SwitchView v = switchView(s);
    EXPECT_EQ(v.counter, "?");
    for (bool lit : v.lit) EXPECT_FALSE(lit);
}

}  // namespace
}  // namespace vez
