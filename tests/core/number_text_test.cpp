/*
 * Holds the number formatting and parsing to two references from the standard library. Formatted
 * text must equal what snprintf writes for the same value, decimals and width; parsed text must
 * give the same result as std::from_chars, down to the bits. Hand-written cases pin the edges:
 * ties, negative zero, zero padding, and texts that are refused because a part of them is left
 * over.
 */
#include "core/number_text.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace vez {
namespace {

// What printf writes in the C locale, which every text of ours matched before.
std::string printed(const char* format, double value, int precision, int width = 0) {
    // The longest text asked for is -1e300 with 18 decimals: a sign, 301 digits, the point and 18
    // more make 321 characters, so nothing is cut off.
    char buf[512];
    // Each asterisk in the format takes an int, the width before the precision. Width 0 asks for
    // no padding.
    std::snprintf(buf, sizeof buf, format, width, precision, value);
    return buf;
}

constexpr double kValues[] = {0.0,    -0.0,    0.5,     1.5,      2.5,       -0.5,
                              0.125,  -0.0004, 0.05,    12.34567, -3.2e-5,   9.9999995,
                              1e-300, 1e22,    -1e300,  1.0 / 3,  3600.125,  -98765.4321,
                              59.995, 5e-324,  1234567, 0.0207e3, 4.19984375};

TEST(NumberText, FixedAndScientificAreWhatPrintfWritesInTheCLocale) {
    for (double v : kValues) {
        for (int decimals = 0; decimals <= 18; ++decimals) {
            EXPECT_EQ(fixedText(v, decimals), printed("%0*.*f", v, decimals))
                << v << " " << decimals;
            EXPECT_EQ(scientificText(v, decimals), printed("%*.*e", v, decimals))
                << v << " " << decimals;
            for (int width : {2, 5, 9}) {
                EXPECT_EQ(fixedText(v, decimals, width), printed("%0*.*f", v, decimals, width))
                    << v << " " << decimals << " " << width;
            }
        }
    }
}

TEST(NumberText, FixedRoundsTiesToEvenAndKeepsTheSignOfANegativeZero) {
    struct Case { double value; int decimals, width; const char* text; };
    // Padding zeros go between the sign and the digits, and the sign counts towards the width:
    // -1.0 at width 3 is "-01". Rounding comes before padding, so 59.996 becomes "60.00".
    for (Case c :
         {Case{0.5, 0, 0, "0"}, Case{1.5, 0, 0, "2"}, Case{0.125, 2, 0, "0.12"},
          Case{-0.0004, 3, 0, "-0.000"}, Case{-0.0, 1, 0, "-0.0"}, Case{5.5, 2, 5, "05.50"},
          Case{-0.001, 2, 5, "-0.00"}, Case{-1.0, 0, 3, "-01"}, Case{59.996, 2, 5, "60.00"}}) {
        EXPECT_EQ(fixedText(c.value, c.decimals, c.width), c.text) << c.value;
    }
    EXPECT_EQ(scientificText(1250.0, 2), "1.25e+03");
    EXPECT_EQ(scientificText(-0.375, 3), "-3.750e-01");
    EXPECT_EQ(scientificText(1e-300, 1), "1.0e-300");
}

TEST(NumberText, ParsingTakesTheWholeTextOrNothing) {
    EXPECT_EQ(parseInteger("-17"), -17);
    EXPECT_EQ(parseInteger("2"), 2);
    for (const char* bad : {"", " 1", "1 ", "1.0", "x", "+", "+1", "99999999999999999999"}) {
        EXPECT_FALSE(parseInteger(bad).has_value()) << '"' << bad << '"';
    }
    EXPECT_EQ(parseNumber("0.00000000000000000000"), 0.0);
    EXPECT_EQ(parseNumber("1e3"), 1000.0);
    EXPECT_EQ(parseNumber("-0.5"), -0.5);
    EXPECT_EQ(parseNumber(".5"), 0.5);
    for (const char* bad : {"", "1,5", "abc", "1.5x", " 1", "+1", "inf", "nan", "1e999"}) {
        EXPECT_FALSE(parseNumber(bad).has_value()) << '"' << bad << '"';
    }
    // In fixed format the number ends before the "e", and the "e3" left over refuses the whole
    // text.
    EXPECT_FALSE(parseNumber("1e3", std::chars_format::fixed).has_value());
    EXPECT_EQ(parseNumber("-.25", std::chars_format::fixed), -0.25);
}

TEST(NumberText, PlainDecimalsReadToTheSameBitsAsTheGeneralParser) {
    // The fixed seed gives the same texts on every run, so a failure can be repeated.
    std::mt19937_64 random(7);
    std::vector<std::string> texts = {"-0.0", "0", "5.", "-", "-.", "999999999999999",
                                      "9999999999999999", "0.000000000000001", "3.8123"};
    for (int k = 0; k < 20000; ++k) {
        // Up to 15 digits, a whole number that a double holds exactly. The point may land before
        // the first digit or after the last, and about one text in four gets none.
        std::string digits = std::to_string(random() % 1000000000000000ull);
        const std::size_t point = random() % (digits.size() + 1);
        if (random() % 4) digits.insert(point, ".");
        texts.push_back((random() % 2 ? "-" : "") + digits);
    }
    for (const std::string& t : texts) {
        double expected = 0;
        const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), expected);
        // from_chars stops without an error at the first character it cannot use, so the end must
        // be checked too.
        const bool whole = ec == std::errc() && end == t.data() + t.size();
        const auto read = parseNumber(t);
        ASSERT_EQ(read.has_value(), whole) << t;
        if (!read) continue;
        // Compared as bits because -0.0 == 0.0 holds and would hide a lost sign.
        EXPECT_EQ(std::bit_cast<std::uint64_t>(*read), std::bit_cast<std::uint64_t>(expected)) << t;
    }
}

}  // namespace
}  // namespace vez
