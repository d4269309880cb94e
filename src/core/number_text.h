#pragma once
// Numbers as text and back for files, packets and labels: always "." as the decimal
// point and no grouping. printf and strtod follow the process locale, which the Qt
// application takes from the system, and a Russian one would write "0,5".

#include <charconv>
#include <optional>
#include <string>
#include <string_view>

namespace vez {

// `decimals` digits after the point, correctly rounded, as "%0*.*f" writes them: a
// negative value keeps its sign when it rounds to zero ("-0.00"), and a width pads
// with zeros after the sign.
std::string fixedText(double value, int decimals, int width = 0);

// One digit, the point, `decimals` digits and a signed exponent of at least two
// digits, as "%.*e" writes them: "1.25e+03".
std::string scientificText(double value, int decimals);

// The whole text as a number (blanks, a "+" or anything after it make it fail);
// reals are finite, and `format` says whether exponents are accepted.
std::optional<double> parseNumber(std::string_view text,
                                  std::chars_format format = std::chars_format::general);
std::optional<long long> parseInteger(std::string_view text);

}  // namespace vez
