#pragma once
// The cell registry's import file: UTF-8 CSV (a byte order mark allowed), "," between fields,
// fields in double quotes where they hold commas, quotes or line ends (a quote doubled inside),
// a header row naming the columns of kCellColumns in any order, `ident` required and the others
// as wanted. An empty field is no value; nominal_capacity_ah has "." as its point; received_on
// is YYYY-MM-DD.

#include <string_view>
#include <vector>

#include "lab/cell_registry.h"

namespace vez::lab {

// YYYY-MM-DD by its shape; the server says whether it is a day.
bool isDate(std::string_view text);

// Throws std::invalid_argument naming the row (1 is the header) of a field that does not read.
std::vector<CellRecord> readCellsCsv(std::string_view text);

}  // namespace vez::lab
