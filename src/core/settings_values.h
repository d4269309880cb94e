#pragma once
// How the settings file writes its reals: one value per line.

#include <string>

namespace vez {

// Fixed point with exactly 18 digits after the point, rounded to at most 18
// significant digits; positions beyond them are written as "0".
std::string formatSettingsReal(double value);
// The same text added to the end of `out`.
void appendSettingsReal(std::string& out, double value);

}  // namespace vez
