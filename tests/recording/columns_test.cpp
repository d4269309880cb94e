/*
 * Checks the readers and writers of the fixed-width fields in result lines: numbers, cycle
 * numbers, mode mnemonics and times. The tests are tables of input and expected output. Times are
 * formatted and then read back, which also shows how much precision each form loses.
 */
#include <gtest/gtest.h>

#include "recording/raw_columns.h"
#include "recording/time_field.h"

namespace vez {
namespace {

// A partly numeric field such as "1.2x45" counts as no number, and so do "inf" and a header's
// label. Without this, headers and damaged lines would pass as data.
TEST(RawColumns, NumbersReadOnlyWhenTheWholeColumnIsOne) {
    const struct {
        std::string_view line;
        std::optional<double> voltage;
    } cases[] = {
        {"      1  1DCC 12.50000 12.346", 12.346},
        {"      1  1DCC 12.50000 0.0000", 0.0},
        {"      1  1DCC 12.50000   .500", 0.5},
        {"      1  1DCC 12.50000 -.2500", -0.25},
        {"      1  1DCC 12.50000 1.2x45", std::nullopt},
        {"      1  1DCC 12.50000       ", std::nullopt},
        {"      1  1DCC 12.50000    inf", std::nullopt},
        {"  Cycle  Step   Time,s    U,V", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(readNumber(c.line, kVoltageColumn), c.voltage) << c.line;
    }
    EXPECT_EQ(readInteger("     25  1DCC", kCycleColumn), 25);
    EXPECT_EQ(readInteger("  Cycle", kCycleColumn), std::nullopt);
    EXPECT_EQ(readInteger("    2.5", kCycleColumn), std::nullopt);
}

TEST(RawColumns, ModeMnemonics) {
    const std::pair<int, std::string_view> cases[] = {
        {0, "INI"},   {1, "IDL"},   {2, "END"},   {3, "???"},   {5, "ESR"},   {10, "CCC"},
        {17, "CCC"},  {16, "DCC"},  {20, "DCR"},  {24, "RLX"},  {28, "SNU"},  {29, "SNI"},
        {37, "SNR"},  {46, "IPR"},  {48, "LGU"},  {49, "???"},  {80, "CLB"},  {135, "CLB"},
        {136, "???"}, {183, "VRF"}, {204, "OVT"}, {223, "IDL"}, {250, "IAL"}, {255, "MAL"},
    };
    for (const auto& [mode, text] : cases) {
        EXPECT_EQ(modeMnemonic(static_cast<std::uint8_t>(mode)), text) << mode;
    }
}

// Formats 0 to 3 divide the seconds by 1, 60, 3600 and 86400, so 90 s in format 1 is 1.5. Format 4
// is a clock that drops detail as it grows: 123 h 5 min 30 s reads back without its 30 s. Negative
// times become 0 and huge ones stop at the largest value that fits.
TEST(TimeField, FormatsAndReadsBack) {
    const struct {
        double seconds;
        int format;
        std::string_view text;
        double readBack;
    } cases[] = {
        {12.5, 0, " 12.50000", 12.5},
        {-3, 0, " 0.000000", 0},
        {90, 1, " 1.500000", 90},
        {5400, 2, " 1.500000", 5400},
        {43200, 3, " 0.500000", 43200},
        {1e12, 0, " 99999999", 99999999},
        {307.25, 4, "  5:07.25", 307.25},
        {3600, 4, "  1:00:00", 3600},
        {43507.4, 4, " 12:05:07", 43507},
        {123 * 3600.0 + 5 * 60 + 30, 4, "   123:05", 123 * 3600.0 + 5 * 60},
        {1e12, 4, " 99999:00", 359996400},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(formatTimeField(c.seconds, c.format), c.text) << c.seconds;
        EXPECT_NEAR(readTimeField(c.text, c.format), c.readBack, 1e-6) << c.text;
    }
}

// Rounding has to come before the split into hours, minutes and seconds: 3599.996 s rounds to 3600
// and must move on to the hour form rather than show 60 minutes.
TEST(TimeField, ClockFormCarriesRoundedSecondsInsteadOfShowingSixty) {
    const struct {
        double seconds;
        std::string_view text;
    } cases[] = {
        {59.996, "  1:00.00"},
        {119.999, "  2:00.00"},
        {3599.996, "  1:00:00"},
        {5939.6, "  1:39:00"},  // 1 h 38 min 59.6 s
        {7199.5, "  2:00:00"},
    };
    for (const auto& c : cases) {
        const std::string text = formatTimeField(c.seconds, 4);
        EXPECT_EQ(text, c.text) << c.seconds;
        EXPECT_EQ(text.size(), 9u);
        EXPECT_NEAR(readTimeField(text, 4), c.seconds, 0.5) << text;
    }
}

// Zero is also what a true zero time reads as, so a caller cannot tell the two apart. "12345"
// fails because the clock form needs a colon.
TEST(TimeField, UnreadableFieldsReadAsZero) {
    for (std::string_view field : {"   Time,s", "", "  5:0x.25", " 12:0?:07", "    12345"}) {
        EXPECT_EQ(readTimeField(field, field == "   Time,s" ? 0 : 4), 0.0) << field;
    }
}

}  // namespace
}  // namespace vez
