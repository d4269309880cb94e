#pragma once
// The 9-character time column of RAW and CLK lines, in the channel's time format
// (0 "с", 1 "мин", 2 "ч", 3 "сут", 4 "ЧЧ:ММ:СС"), and its reading back.

#include <string>
#include <string_view>

namespace vez {

std::string formatTimeField(double seconds, int timeFormat);

// Seconds; a field that matches no form of the format reads as 0.
double readTimeField(std::string_view field, int timeFormat);

}  // namespace vez
