#pragma once
// Reading stored RAW and CLK files back: the lines, the cycle a RAW file holds
// and whether it is whole, and the cycle lines of a CLK file that can be used.

#include <optional>
#include <string>
#include <string_view>

#include "core/recording_state.h"

namespace vez {

// CP1251 bytes to UTF-8 lines; data lines are ASCII and are taken as they are.
LineList decodeResultLines(std::string_view bytes);
// nullopt when the file cannot be opened or read.
std::optional<LineList> loadResultLines(const std::string& path);

// The cycle of the last line that starts with a cycle number, when the whole view
// is a valid file of that cycle; -1 otherwise.
int findCycle(const LineList& lines);

// A column header within the first 68 lines, and every numbered line of `cycle`.
bool validateRawView(const LineList& lines, int cycle);

// Cycle lines ("  GNRL") whose cycle and nine figures all read as numbers.
int countCycleLines(const LineList& lines);

}  // namespace vez
