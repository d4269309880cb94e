#pragma once
// Query results as the dashboard's JSON: each row an object named by its columns, each value in
// its JSON type, times as ISO 8601 in UTC.

#include <nlohmann/json.hpp>
#include <string>

#include "lab/pg.h"

namespace vez::lab {

nlohmann::json rowJson(const PgResult& r, int row);
nlohmann::json rowsJson(const PgResult& r);

// A select-list item giving `column`, a timestamptz, as ISO 8601 in UTC named `as`.
std::string iso(const std::string& column, const std::string& as);

}  // namespace vez::lab
