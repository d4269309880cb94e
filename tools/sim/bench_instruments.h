#pragma once
// The DM3068 meter and the M8812 supply of the bench, each on a pseudo-terminal. The
// supply holds the voltage it was told; the meter reads what the switch routes to it:
// the supply with the chosen polarity on its V input, or the routed channel's current
// on its 200 mA or 10 A input, with its own small fixed error and a little noise.

#include <array>
#include <cstdint>
#include <random>
#include <string>

#include "sim/pty_port.h"

namespace vez::sim {

// Relay word of the switch: channel n is bit n - 1, then the meter inputs and polarity.
inline constexpr std::uint16_t kRelayMeterV = 0x0100;
inline constexpr std::uint16_t kRelayMeter200mA = 0x0200;
inline constexpr std::uint16_t kRelayMeter10A = 0x0400;
inline constexpr std::uint16_t kRelayPositive = 0x0800;
inline constexpr std::uint16_t kRelayNegative = 0x1000;

class SupplyDevice {
public:
    void open(const std::string& directory, int portNumber) { port_.open(directory, portNumber); }
    // Takes the commands that have arrived.
    void poll();
    // The voltage at its terminals: the set voltage while the output is on.
    double output() const { return on_ ? volts_ : 0.0; }

private:
    PtyPort port_;
    double volts_ = 0.0;
    bool on_ = false;
};

// What the switch connects: its relay word, the supply's output and the channels' currents.
struct BenchWiring {
    std::uint16_t relays = 0;
    double supplyVolts = 0.0;
    std::array<double, 8> channelCurrents{};  // A
};

// The supply's voltage as the switch routes it (polarity and all); 0 when not routed.
double routedVoltage(const BenchWiring& wiring);

class MeterDevice {
public:
    explicit MeterDevice(std::uint32_t seed = 1) : random_(seed) {}
    void open(const std::string& directory, int portNumber) { port_.open(directory, portNumber); }
    // Takes the commands that have arrived and answers the queries.
    void poll(const BenchWiring& wiring);
    // What its V or current input sees.
    static double input(const BenchWiring& wiring, bool current);

private:
    PtyPort port_;
    std::mt19937 random_;
};

class Device;

// The wiring as the switch's relays make it: the meter's current input sees the current a
// channel really drives, not the one it reports.
BenchWiring benchWiring(const Device& device, std::uint16_t relays, double supplyVolts);

// Both instruments, wired through the switch's relays to each other and to the device's
// channels.
class InstrumentBench {
public:
    // Throws std::system_error when a pseudo-terminal or its link cannot be made.
    void open(const std::string& directory, int meterPort, int supplyPort);
    void poll(Device& device, std::uint16_t relays);

private:
    SupplyDevice supply_;
    MeterDevice meter_;
};

// The reply to a query: eight decimals in scientific notation and a line feed.
std::string meterReply(double value);

}  // namespace vez::sim
