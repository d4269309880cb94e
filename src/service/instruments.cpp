/*
 * Drives a multimeter and a power supply over two serial channels, with at most one command per
 * instrument per tick. The request functions only set flags in the station; serialTick opens or
 * closes the ports and then turns the flags into commands. A meter query sent in one tick is
 * answered in a later one, and replyPending carries that across. The parsed value lands in
 * meter.reading, which the service procedures use as their reference.
 */
#include "service/instruments.h"

#include <array>
#include <string>

#include "core/number_text.h"

namespace vez {
namespace {

constexpr std::size_t kPortBuffer = 64;

struct MeterRange {
    std::string_view caption;
    std::string_view command;
    std::string_view unit;
};

// In sending priority; index 1..11 as the buttons and the procedures name them.
constexpr std::array<MeterRange, kMeterRanges> kMeterRangeTable = {{
    {"200mV", ":MEASure:VOLTage:DC 0", " V"},
    {"2V", ":MEASure:VOLTage:DC 1", " V"},
    {"20V", ":MEASure:VOLTage:DC 2", " V"},
    {"200V", ":MEASure:VOLTage:DC 3", " V"},
    {"1000V", ":MEASure:VOLTage:DC 4", " V"},
    {"200uA", ":MEASure:CURRent:DC 0", " A"},
    {"2mA", ":MEASure:CURRent:DC 1", " A"},
    {"20mA", ":MEASure:CURRent:DC 2", " A"},
    {"200mA", ":MEASure:CURRent:DC 3", " A"},
    {"2A", ":MEASure:CURRent:DC 4", " A"},
    {"10A", ":MEASure:CURRent:DC 5", " A"},
}};
constexpr int kFirstRange = 5;  // a freshly opened meter starts on 1000 V

struct SupplyVoltage {
    double volts;
    std::string_view command;
};
constexpr std::array<SupplyVoltage, kSupplyVoltages> kSupplyTable = {{
    {0.25, ":VOLT 0.25"},
    {0.5, ":VOLT 0.5"},
    {1, ":VOLT 1"},
    {2, ":VOLT 2"},
    {3, ":VOLT 3"},
    {4.5, ":VOLT 4.5"},
    {5, ":VOLT 5"},
}};

void send(SerialChannel& channel, std::string_view command) {
    std::string line(command);
    line += "\r\n";
    channel.write(reinterpret_cast<const std::uint8_t*>(line.data()), line.size());
}

// A failed port is closed as well and returns to Closed, so selecting it again makes a new
// attempt.
void closePort(PortState& port, SerialChannel& channel) {
    if (port != PortState::Closed) channel.close();
    port = PortState::Closed;
}

// Step 1 and 2 of the tick: the port follows its check box; true when it was just opened
// (or failed to open).
bool followSelection(PortState& port, SerialChannel& channel, bool selected, int portIndex) {
    if (!selected) {
        closePort(port, channel);
        return false;
    }
    if (port == PortState::Open && channel.lost()) {
        // An adapter unplugged: failed, and not retried until deselected.
        channel.close();
        port = PortState::Failed;
        return false;
    }
    // A failed port stays failed while selected, so opening is tried once per selection and not on
    // every tick.
    if (port != PortState::Closed) return false;
    port = channel.open(portIndex + 1) ? PortState::Open : PortState::Failed;
    return true;
}

void meterDialogue(ReferenceMeter& meter, SerialChannel& channel) {
    std::array<std::uint8_t, kPortBuffer> buffer;
    const std::size_t n = channel.read(buffer.data(), buffer.size());
    // Bytes that arrive with no query outstanding are dropped. With no bytes the flag stays set
    // for the next tick, and a malformed reply counts as 0.
    if (n > 0 && meter.replyPending) {
        meter.replyPending = false;
        meter.reading =
            meterReplyValue({reinterpret_cast<const char*>(buffer.data()), n}).value_or(0.0);
    }
    meter.display = fixedText(meter.reading, 9) + meter.unitText;
    // A pending range uses up the tick, so the next query waits until no range command is left.
    for (std::size_t k = 0; k < kMeterRanges; ++k) {
        if (!meter.pendingRanges[k]) continue;
        meter.pendingRanges[k] = false;
        send(channel, kMeterRangeTable[k].command);
        return;
    }
    // The unit follows the range last requested and so decides whether voltage or current is
    // queried.
    send(channel, meter.unitText == " V" ? ":MEASure:VOLTage:DC?" : ":MEASure:CURRent:DC?");
    meter.replyPending = true;
}

// Voltage goes before output. requestSupplyVoltage sets both flags, so the voltage is sent in one
// tick and the output is switched on in a later one.
void supplyDialogue(SupplyControl& supply, SerialChannel& channel) {
    for (std::size_t k = 0; k < kSupplyVoltages; ++k) {
        if (!supply.pendingVoltage[k]) continue;
        supply.pendingVoltage[k] = false;
        send(channel, kSupplyTable[k].command);
        return;
    }
    if (supply.pendingOutputOn) {
        supply.pendingOutputOn = false;
        send(channel, ":OUTP 1");
    } else if (supply.pendingOutputOff) {
        supply.pendingOutputOff = false;
        send(channel, ":OUTP 0");
    }
}

}  // namespace

std::string_view portStatus(PortState state) {
    switch (state) {
        case PortState::Open:
            return "Ok";
        case PortState::Failed:
            return "Ошибка!";
        case PortState::Closed:
            break;
    }
    return "";
}

InstrumentsView instrumentsView(const Station& station) {
    InstrumentsView v;
    v.visible = station.serviceRun.serviceUnlocked;
    v.meterStatus = std::string(portStatus(station.meter.port));
    v.meterReading = station.meter.display;
    v.supplyStatus = std::string(portStatus(station.supply.port));
    const bool manual = !station.serviceRun.automaticChosen;
    v.meterButtons = station.service.useMeter && manual;
    v.supplyButtons = station.service.useSupply && manual;
    v.choices = !station.serviceRun.open();
    return v;
}

const std::array<std::string_view, kMeterRanges>& meterRangeCaptions() {
    static const std::array<std::string_view, kMeterRanges> kCaptions = [] {
        std::array<std::string_view, kMeterRanges> c{};
        for (std::size_t k = 0; k < c.size(); ++k) c[k] = kMeterRangeTable[k].caption;
        return c;
    }();
    return kCaptions;
}

const std::array<double, kSupplyVoltages>& supplyVoltages() {
    static const std::array<double, kSupplyVoltages> kVolts = [] {
        std::array<double, kSupplyVoltages> v{};
        for (std::size_t k = 0; k < v.size(); ++k) v[k] = kSupplyTable[k].volts;
        return v;
    }();
    return kVolts;
}

// The index counts from 1: 3 is the 20 V range at k = 2, and anything outside 1..11 is ignored.
// The unit changes here, ahead of the command, because it also selects the query.
void requestMeterRange(Station& station, int index) {
    if (index < 1 || index > kMeterRanges) return;
    const auto k = static_cast<std::size_t>(index - 1);
    station.meter.pendingRanges[k] = true;
    station.meter.unitText = kMeterRangeTable[k].unit;
}

void requestSupplyVoltage(Station& station, double volts) {
    for (std::size_t k = 0; k < kSupplyVoltages; ++k) {
        // The comparison is exact, so callers must pass a listed value: 5 matches, while 4.9 sets
        // no flag and leaves the supply as it is.
        if (kSupplyTable[k].volts != volts) continue;
        station.supply.pendingVoltage[k] = true;
        station.supply.pendingOutputOn = true;
    }
}

void requestSupplyOff(Station& station) { station.supply.pendingOutputOff = true; }

std::optional<double> meterReplyValue(std::string_view bytes) {
    // The size test guards the indexing, so an empty reply is rejected. In "1.23456789E+00" the
    // point is at index 1 and the E at 10; a minus sign shifts both by one.
    const bool positive = bytes.size() == kMeterReplyBytes && bytes[1] == '.' && bytes[10] == 'E';
    const bool negative = bytes.size() == kMeterReplyBytes + 1 && bytes[0] == '-' &&
                          bytes[2] == '.' && bytes[11] == 'E';
    if (!positive && !negative) return std::nullopt;
    // Drops the terminator; the size is 15 or 16 here, so the subtraction cannot underflow.
    return parseNumber(bytes.substr(0, bytes.size() - 1));
}

void serialTick(Station& station, SerialChannel& meter, SerialChannel& supply) {
    const bool unlocked = station.serviceRun.serviceUnlocked;
    ReferenceMeter& m = station.meter;
    const bool meterSelected = unlocked && station.service.useMeter;
    // The range command queued here brings a newly opened meter and the unit used for queries into
    // agreement.
    if (followSelection(m.port, meter, meterSelected, station.service.meterPort)) {
        requestMeterRange(station, kFirstRange);
    }
    if (!meterSelected) {
        m.display = "?";
        m.reading = 0;
        // Otherwise the first bytes after reopening would be taken as the answer to an old query.
        m.replyPending = false;
    }
    followSelection(station.supply.port, supply, unlocked && station.service.useSupply,
                    station.service.supplyPort);
    // Runs after the ports were followed, so a port closed or found lost in this tick is not
    // written to.
    if (m.port == PortState::Open) meterDialogue(m, meter);
    if (station.supply.port == PortState::Open) supplyDialogue(station.supply, supply);
}

}  // namespace vez
