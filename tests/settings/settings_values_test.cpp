/*
 * Checks that real settings are written as fixed text that drops the sign of zero, and that
 * parsing this text gives the value back.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/number_text.h"
#include "core/settings_values.h"

namespace vez {
namespace {

TEST(SettingsValues, RealsHaveEighteenFractionalDigitsAndEighteenSignificant) {
    struct Case { double value; const char* text; };
    // At most eighteen significant digits are kept and the rest is zeros: 123.456 shows fifteen
    // decimals, then 000.
    for (Case c : {Case{0.5, "0.500000000000000000"}, Case{-2.25, "-2.250000000000000000"},
                   Case{0.0, "0.000000000000000000"}, Case{-0.0, "0.000000000000000000"},
                   Case{123.456, "123.456000000000003000"},
                   Case{1e20, "100000000000000000000.000000000000000000"},
                   Case{1.0 / 3.0, "0.333333333333333315"},
                   Case{-1234.5678e-9, "-0.000001234567800000"}}) {
        EXPECT_EQ(formatSettingsReal(c.value), c.text) << c.value;
    }
}

TEST(SettingsValues, WrittenRealsReadBackToTheSameValue) {
    for (double v : {0.1, 2.0 / 3.0, 1e-9 * 7.3, 3600.123456789, -98765.4321, 9999999.0,
                     123456789012.345678, 1.7976931348623157e300}) {
        const auto back = parseNumber(formatSettingsReal(v));
        ASSERT_TRUE(back.has_value()) << v;
        // The absolute 5e-19 is half a unit of the eighteenth decimal, which limits small values
        // such as 7.3e-9.
        EXPECT_NEAR(*back, v, std::fabs(v) * 1e-16 + 5e-19) << v;
    }
}

}  // namespace
}  // namespace vez
