#pragma once
// The header lines of RAW and CLK files: device, object, the program's step
// texts, cycles, limits, data period and the column header.

#include <string>
#include <string_view>
#include <vector>

#include "core/station.h"

namespace vez {

// "  Канал: K", or "  Каналы: K, ..." listing the slaves that run with channel K.
std::string channelText(const ProgramSet& programs, int channel);

// Lines 1..11, shared by both files.
std::vector<std::string> programHeaderLines(const Station& station, int channel);
// The RAW header: lines 1..11 and the column header.
std::vector<std::string> rawHeaderLines(const Station& station, int channel);
// The CLK header: lines 1..11, "Начало тестирования: " + startedAt, the column header.
std::vector<std::string> clkHeaderLines(const Station& station, int channel,
                                        std::string_view startedAt);

// Local date and time as the headers and end texts show it ("dd.mm.yyyy hh:mm:ss").
std::string currentDateTimeText();

}  // namespace vez
