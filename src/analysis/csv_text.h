#pragma once
// Numbers for CSV files: "." as the decimal point whatever the locale, no grouping, and
// the file's own figures carried over digit for digit.

#include <optional>
#include <string>
#include <string_view>

namespace vez::analysis {

// A plain decimal of a result file ("975.0000", "-.277778", "12") with its point moved
// `places` (0 or more) to the left, as mA to A, and a "0" before a leading point: the
// digits the file holds, exactly, without a round trip through binary.
void appendScaled(std::string& out, std::string_view decimal, int places);

void appendInteger(std::string& out, long long value);

// `decimals` digits after the point, the trailing zeros dropped.
void appendDecimal(std::string& out, double value, int decimals);
// Nothing for a figure that is not there: an empty CSV field, NaN to a data frame.
void appendDecimal(std::string& out, const std::optional<double>& value, int decimals);

}  // namespace vez::analysis
