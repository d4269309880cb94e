#pragma once
// The lines of a CLK file as rows of vez.cycles: a step line or a cycle's own line, every figure
// in SI units with the file's own digits.

#include <optional>
#include <string>
#include <string_view>

namespace vez::lab {

// The time format a CLK column header names; nullopt for a line that is none.
std::optional<int> clkTimeFormat(std::string_view columnHeader);

// Appends the fields of a step or cycle line (from `cycle` on, tab-separated, "\N" for a figure
// the line kind has not). False, with nothing appended, when the line does not read whole.
bool appendClkFields(std::string& row, std::string_view line, int timeFormat);

}  // namespace vez::lab
