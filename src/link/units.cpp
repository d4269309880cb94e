/*
 * Scales raw current mantissas and packed resistance words to amperes and ohms; masking the range
 * code keeps the table index within its eight entries.
 */
#include "link/units.h"

#include <cmath>

namespace vez {

double currentFromRange(std::int16_t mantissa, std::uint8_t rangeCode) {
    return mantissa * kAmperesPerCount[rangeCode & 0x07];
}

double resistanceFromWord(std::uint16_t word) {
    const int exponent = word >> 10;
    const int mantissa = word & 0x3FF;
    return std::ldexp(static_cast<double>(mantissa), exponent) * kOhmPerResistanceUnit;
}

}  // namespace vez
