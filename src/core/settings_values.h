#pragma once
// How the settings file writes and reads its values: one value per line.

#include <optional>
#include <string>

namespace vez {

// Fixed point with exactly 18 digits after the point, rounded to at most 18
// significant digits; positions beyond them are written as "0".
std::string formatSettingsReal(double value);

// Strict conversions: the whole line must be the number, else nullopt.
std::optional<long long> parseSettingsInteger(const std::string& line);
std::optional<double> parseSettingsReal(const std::string& line);

}  // namespace vez
