/*
 * Simulates a supply and a meter that take text commands over pseudo-terminals and are joined by a
 * relay word. InstrumentBench::poll drives one round: it takes supply commands, snapshots the
 * wiring, sets the device's terminal voltages and lets the meter answer from that snapshot. The
 * set voltage and the output state persist between rounds, while the wiring is rebuilt each time.
 */
#include "sim/bench_instruments.h"

#include <bit>
#include <cctype>
#include <charconv>
#include <optional>

#include "sim/device.h"

namespace vez::sim {
namespace {

// The meter's own error: it is the reference, so it is small, but not nothing.
constexpr double kMeterGain = 12e-6;
// Offsets of a few millionths of the smallest range: 3 µV, and 3 nA against 200 µA.
constexpr double kMeterVoltOffset = 3e-6;
constexpr double kMeterAmpOffset = 3e-9;
constexpr double kMeterNoise = 2e-6;  // relative, either way

bool startsWith(const std::string& s, std::string_view prefix) {
    return s.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

void SupplyDevice::poll() {
    while (auto line = port_.nextLine()) {
        if (startsWith(*line, ":VOLT ")) {
            double v = 0;
            // Skips the 6 characters of ":VOLT "; a number that cannot be parsed leaves the
            // previous voltage in place.
            const char* first = line->data() + 6;
            const char* last = line->data() + line->size();
            if (std::from_chars(first, last, v).ec == std::errc()) volts_ = v;
        } else if (*line == ":OUTP 1") {
            on_ = true;
        } else if (*line == ":OUTP 0") {
            on_ = false;
        }
    }
}

// The positive relay wins if both polarity bits are set.
double routedVoltage(const BenchWiring& w) {
    if (w.relays & kRelayPositive) return w.supplyVolts;
    if (w.relays & kRelayNegative) return -w.supplyVolts;
    return 0.0;
}

// Current is read only with exactly one channel bit set: 0x0204 selects the 200 mA input and bit
// 2, so channelCurrents[2], while 0x0206 routes two channels and reads 0.
double MeterDevice::input(const BenchWiring& w, bool current) {
    if (!current) return (w.relays & kRelayMeterV) ? routedVoltage(w) : 0.0;
    if (!(w.relays & (kRelayMeter200mA | kRelayMeter10A))) return 0.0;
    const unsigned channels = w.relays & 0xFFu;
    if (std::popcount(channels) != 1) return 0.0;
    return w.channelCurrents[static_cast<std::size_t>(std::countr_zero(channels))];
}

void MeterDevice::poll(const BenchWiring& wiring) {
    while (auto line = port_.nextLine()) {
        const bool voltage = *line == ":MEASure:VOLTage:DC?";
        if (!voltage && *line != ":MEASure:CURRent:DC?") continue;  // range commands
        std::uniform_real_distribution<double> noise(-kMeterNoise, kMeterNoise);
        const double value = input(wiring, !voltage);
        const double offset = voltage ? kMeterVoltOffset : kMeterAmpOffset;
        // For 2 V the gain adds 24 µV and the offset 3 µV, so the reply is about 2.000027 V, give
        // or take 4 µV of noise.
        port_.write(meterReply(value * (1 + kMeterGain + noise(random_)) + offset));
    }
}

void InstrumentBench::open(const std::string& directory, int meterPort, int supplyPort) {
    meter_.open(directory, meterPort);
    supply_.open(directory, supplyPort);
}

BenchWiring benchWiring(const Device& device, std::uint16_t relays, double supplyVolts) {
    BenchWiring w;
    w.relays = relays;
    w.supplyVolts = supplyVolts;
    // Bounded by both the array and the device; entries without a channel stay 0.
    for (std::size_t c = 0; c < w.channelCurrents.size() && c < device.channelCount(); ++c) {
        w.channelCurrents[c] = device.drivenCurrent(c);
    }
    return w;
}

void InstrumentBench::poll(Device& device, std::uint16_t relays) {
    // The supply goes first so that a voltage command already waiting counts for this round's
    // terminal voltages and meter replies.
    supply_.poll();
    const BenchWiring w = benchWiring(device, relays, supply_.output());
    for (std::size_t c = 0; c < w.channelCurrents.size() && c < device.channelCount(); ++c) {
        const bool routed = (relays >> c) & 1u;
        const bool polarity = relays & (kRelayPositive | kRelayNegative);
        // A channel gets a voltage only when both its own relay and a polarity relay are closed;
        // otherwise nullopt clears what an earlier round set.
        device.setTerminalVoltage(
            c, routed && polarity ? std::optional<double>(routedVoltage(w)) : std::nullopt);
    }
    meter_.poll(w);
}

// 1.5 becomes "1.50000000E+00" and a line feed; to_chars writes a lowercase exponent, hence the
// uppercase pass.
std::string meterReply(double value) {
    char text[32];
    const auto [end, ec] =
        std::to_chars(text, text + sizeof text, value, std::chars_format::scientific, 8);
    std::string reply(text, ec == std::errc() ? end : text);
    for (char& c : reply) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return reply + "\n";
}

}  // namespace vez::sim
