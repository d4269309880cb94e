/*
 * Drives the meter and supply code over real pseudo-terminals, with the test playing the
 * instrument. A PtyInstrument has to exist before the tick that opens its port, because it makes
 * the port available and sets the variable that leads to its directory. Each tick is one
 * serialTick for both ports: what the test writes is read by the following tick, and take() hands
 * over what the workstation has sent. Requests wait in the station until a tick sends them.
 */
#include "service/instruments.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/posix_serial_channel.h"
#include "pty_instrument.h"

namespace vez::testing {
namespace {

namespace fs = std::filesystem;

TEST(MeterReply, OnlyTheTwoExactShapesAreRead) {
    EXPECT_EQ(meterReplyValue("1.23456789E+00\n"), 1.23456789);
    EXPECT_EQ(meterReplyValue("-1.23456789E-03\n"), -0.00123456789);
    EXPECT_EQ(meterReplyValue("9.99999999E+01\r"), 99.9999999);
    // Length alone is not enough. "1.234567890E+00" with its newline has 16 bytes, like a good
    // negative reply, and "-12.3456789E+0" with its newline has 15, like a good positive one; both
    // are refused for their shape.
    for (const char* bad :
         {"1.2345678E+00\n", "1.234567890E+00\n", "12.3456789E+0\n", "-12.3456789E+0\n",
          "1.23456789E+0x\n", "", "-1.23456789E-03\n\n", "+1.23456789E-03\n"}) {
        EXPECT_FALSE(meterReplyValue(bad)) << bad;
    }
}

class InstrumentsTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("vez_com_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        station.serviceRun.serviceUnlocked = true;
        station.service.meterPort = 2;   // "COM 3"
        station.service.supplyPort = 3;  // "COM 4"
    }
    void TearDown() override {
        // The ports are closed before the directory through which they were reached goes away.
        meterPort.close();
        supplyPort.close();
        fs::remove_all(dir_);
    }
    void tick() { serialTick(station, meterPort, supplyPort); }

    fs::path dir_;
    Station station;
    PosixSerialChannel meterPort, supplyPort;
};

TEST_F(InstrumentsTest, MeterOpensOnItsLargestRangeThenQueriesAndShowsItsReading) {
    test::PtyInstrument meter(dir_, 3);
    station.service.useMeter = true;
    tick();
    EXPECT_EQ(portStatus(station.meter.port), "Ok");
    EXPECT_EQ(meter.take(), ":MEASure:VOLTage:DC 4\r\n");
    meter.write("5.00000000E+00\n");  // nobody asked: dropped
    tick();
    EXPECT_EQ(station.meter.reading, 0);
    EXPECT_EQ(meter.take(), ":MEASure:VOLTage:DC?\r\n");
    meter.write("-1.23456789E-03\n");
    tick();
    EXPECT_EQ(station.meter.reading, -0.00123456789);
    EXPECT_EQ(station.meter.display, "-0.001234568 V");
    EXPECT_EQ(meter.take(), ":MEASure:VOLTage:DC?\r\n");
    meter.write("1.2345678E+00\n");  // 14 bytes
    tick();
    // A reply of the wrong shape sets the reading to zero instead of leaving the previous value on
    // show.
    EXPECT_EQ(station.meter.reading, 0);
    EXPECT_EQ(station.meter.display, "0.000000000 V");
}

TEST_F(InstrumentsTest, RangeRequestsGoOutByPriorityOnePerTickAndTheLastUnitHolds) {
    test::PtyInstrument meter(dir_, 3);
    station.service.useMeter = true;
    tick();
    meter.take();
    // Asked for first but sent second: waiting ranges go out in the order of their numbers, 2
    // before 8, not in the order of the requests. Readings are queried again only when none is
    // waiting.
    requestMeterRange(station, 8);  // "20mA"
    requestMeterRange(station, 2);  // "2V"
    tick();
    EXPECT_EQ(meter.take(), ":MEASure:VOLTage:DC 1\r\n");
    tick();
    EXPECT_EQ(meter.take(), ":MEASure:CURRent:DC 2\r\n");
    tick();
    // Volts are queried although the current range was sent last. The unit is that of the latest
    // request, "2V", not of the latest command.
    EXPECT_EQ(meter.take(), ":MEASure:VOLTage:DC?\r\n");
    requestMeterRange(station, 11);  // "10A"
    tick();
    tick();
    EXPECT_EQ(meter.take(), ":MEASure:CURRent:DC 5\r\n:MEASure:CURRent:DC?\r\n");
}

TEST_F(InstrumentsTest, DeselectingClosesAndReselectingStartsAgain) {
    test::PtyInstrument meter(dir_, 3);
    station.service.useMeter = true;
    tick();
    tick();
    meter.write("1.23456789E+00\n");
    tick();
    EXPECT_EQ(station.meter.reading, 1.23456789);
    station.service.useMeter = false;
    tick();
    EXPECT_EQ(station.meter.display, "?");
    EXPECT_EQ(portStatus(station.meter.port), "");
    EXPECT_EQ(station.meter.reading, 0);
    // Drops the query sent before the port was closed, so that the next take() shows only what the
    // reopened port sends.
    meter.take();
    station.service.useMeter = true;
    tick();
    EXPECT_EQ(meter.take(), ":MEASure:VOLTage:DC 4\r\n");

    // Nothing is opened while the service is locked.
    Station locked;
    locked.service.useMeter = true;
    locked.service.meterPort = 2;
    PosixSerialChannel other, supply;
    serialTick(locked, other, supply);
    EXPECT_EQ(locked.meter.port, PortState::Closed);
}

TEST_F(InstrumentsTest, APortThatCannotOpenOrVanishesShowsItsErrorWithoutTraffic) {
    station.service.useMeter = true;
    station.service.meterPort = 8;  // "COM 9": no such link
    // No PtyInstrument has been made yet, so the directory and the variable are set up by hand.
    fs::create_directories(dir_);
    ::setenv(kComDirVariable, dir_.c_str(), 1);
    tick();
    EXPECT_EQ(portStatus(station.meter.port), "Ошибка!");
    EXPECT_EQ(station.meter.port, PortState::Failed);
    tick();
    EXPECT_EQ(station.meter.port, PortState::Failed) << "not retried while selected";

    test::PtyInstrument supply(dir_, 4);
    station.service.useSupply = true;
    tick();
    EXPECT_EQ(portStatus(station.supply.port), "Ok");
    // Gives the next tick something to write; it is the write that meets the missing device.
    requestSupplyVoltage(station, 1);
    supply.unplug();
    tick();  // the write finds the device gone
    tick();
    EXPECT_EQ(portStatus(station.supply.port), "Ошибка!");
    EXPECT_EQ(station.supply.port, PortState::Failed);
}

TEST_F(InstrumentsTest, SupplyTakesOneCommandPerTickByPriority) {
    test::PtyInstrument supply(dir_, 4);
    station.service.useSupply = true;
    requestSupplyVoltage(station, 4.5);  // made while closed: kept
    tick();
    EXPECT_EQ(supply.take(), ":VOLT 4.5\r\n");
    tick();
    // The output is switched on by a command of its own, one tick after the voltage, so the supply
    // has its value before it delivers.
    EXPECT_EQ(supply.take(), ":OUTP 1\r\n");
    tick();
    EXPECT_EQ(supply.take(), "");

    requestSupplyVoltage(station, 5);
    requestSupplyVoltage(station, 0.25);
    requestSupplyOff(station);
    std::string sent;
    for (int k = 0; k < 5; ++k) {
        tick();
        sent += supply.take();
    }
    // The lower voltage goes first whatever the order of the requests, then output on, and output
    // off last, so a request to switch off wins over voltages asked for in the same moment. Four
    // commands take four ticks; the fifth sends nothing.
    EXPECT_EQ(sent, ":VOLT 0.25\r\n:VOLT 5\r\n:OUTP 1\r\n:OUTP 0\r\n");
    // A value outside the supply's fixed set is dropped, not rounded to a neighbour.
    requestSupplyVoltage(station, 7);  // not one of the seven
    tick();
    EXPECT_EQ(supply.take(), "");
}

}  // namespace
}  // namespace vez::testing
