#pragma once
// The DM3068 reference multimeter and the M8812 supply on their serial ports: opening
// and closing with the instrument's check box, the 750 ms serial tick with one command
// per instrument, the meter's replies and its display.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/serial_channel.h"
#include "core/station.h"

namespace vez {

// What the meter is allowed between a query and the serial tick that reads its reply: at
// 9600 baud the query and the reply alone are 37 characters, about 39 ms on the line, and
// the reading is taken between them. A tick sooner finds no reply and queries again, and
// the tick after reads both replies run together, which reads as 0.
inline constexpr std::int64_t kMeterReplyMs = 100;
// The shorter of the two shapes of a whole answer: "1.23456789E+00" and its terminator.
inline constexpr std::size_t kMeterReplyBytes = 15;

// The status label of a port: "" while closed, "Ok" once open, "Ошибка!" when it failed.
std::string_view portStatus(PortState state);

// Range 1..11 of the meter's table: sent before the next query; its unit at once.
void requestMeterRange(Station& station, int index);
// One of 0.25, 0.5, 1, 2, 3, 4.5 and 5 V, then the output on.
void requestSupplyVoltage(Station& station, double volts);
void requestSupplyOff(Station& station);

// A reply in one of the two accepted shapes, read as a number; nullopt otherwise.
std::optional<double> meterReplyValue(std::string_view bytes);

// What the instrument groups of "Настройки" show. The groups appear once the service is
// unlocked; an instrument's buttons and port list work while it is chosen and the service
// is in manual mode.
struct InstrumentsView {
    bool visible = false;
    std::string meterStatus, meterReading, supplyStatus;
    bool meterButtons = false;
    bool supplyButtons = false;
    bool choices = true;  // the instrument boxes: not while a run is open
};
InstrumentsView instrumentsView(const Station& station);

// The captions of the meter's range buttons (1..11) and the supply's voltages.
const std::array<std::string_view, kMeterRanges>& meterRangeCaptions();
const std::array<double, kSupplyVoltages>& supplyVoltages();

// RSTmr, every 750 ms: ports follow their check boxes, then the meter's dialogue, then
// the supply's.
void serialTick(Station& station, SerialChannel& meter, SerialChannel& supply);

}  // namespace vez
