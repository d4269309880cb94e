#pragma once
// A stored test as a Battery Data Format file (analysis/bdf_rows.h) for the dashboard's
// download, named as BDF names its files: the cell (its registry identifier, or the object's
// name), the day it began and its number among the cell's tests of that day.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "lab/pg.h"

namespace vez::lab {

// "Institution__Cell__YYYYMMDD_NNN.bdf.csv"; nullopt when there is no such test.
std::optional<std::string> storedBdfName(Pg& db, long long testId, const std::string& institution);

// Every point of the test as BDF rows into `write`; false when it took not all of them.
bool writeStoredBdf(Pg& db, long long testId, const std::function<bool(std::string_view)>& write);

}  // namespace vez::lab
