/*
 * Tests the helpers that fit text into a given space: padding, number columns of fixed width, and
 * paths cut to the pixel width of a label. Widths count characters, not bytes, which matters for
 * Cyrillic text in UTF-8.
 */
#include "program/text_format.h"

#include <gtest/gtest.h>

#include "program_test_util.h"

namespace vez {
namespace {

TEST(Padding, FillsToWidthCountingCharacters) {
    EXPECT_EQ(padLeft("7", 2), " 7");
    EXPECT_EQ(padLeftZeros("7", 8), "00000007");
    EXPECT_EQ(padLeft("Шаг", 5), "  Шаг");
    EXPECT_EQ(padLeft("12345", 3), "12345");
    // The padded width stops at 1000 characters, however much is asked for.
    EXPECT_EQ(padLeft("", 5000).size(), 1000u);
}

struct FormatCase {
    std::string (*format)(double);
    double x;
    const char* text;
};

TEST(Formatters, ColumnsOfFixedWidth) {
    // Numbers too large for the column stick at its largest value, and one that rounds to zero
    // loses its minus. Where the decimal point would come last it is dropped and a blank fills the
    // front, as in " 12346". The compact formats leave out the zero before the point and gain a
    // digit: .12346.
    const FormatCase cases[] = {
        {formatFixed6, 2e6, "999999"},
        {formatFixed6, -1e6, "-99999"},
        {formatFixed6, -0.0001, "0.0000"},
        {formatFixed6, 1.23456, "1.2346"},
        {formatFixed6, -1.2346, "-1.235"},
        {formatFixed6, 12345.6, " 12346"},
        {formatFixed6, 0, "0.0000"},
        {formatFixed6, 999.99, "999.99"},
        {formatFixed6, -999.95, " -1000"},
        {formatFixed6, 5.5, "5.5000"},
        {formatFixed8, 1.5, "1.500000"},
        {formatFixed8, 123456.78, "123456.8"},
        {formatFixed8, -4e-6, "0.000000"},
        {formatFixed8, -2.5, "-2.50000"},
        {formatFixed8, 1e9, "99999999"},
        {formatFixed8, -1e9, "-9999999"},
        {formatCompact6, 0.123456, ".12346"},
        {formatCompact6, -0.12346, "-.1235"},
        {formatCompact6, -0.00001, ".00000"},
        {formatCompact6, 4.2, "4.2000"},
        {formatCompact6, 12.5, "12.500"},
        {formatCompact7, 0.1234567, ".123457"},
        {formatCompact7, -0.123456, "-.12346"},
        {formatCompact7, -1e-6, ".000000"},
        {formatCompact7, 1234.5, "1234.50"},
        {formatCompact8, 0.12345678, ".1234568"},
        {formatCompact8, -0.1234567, "-.123457"},
        {formatCompact8, -5e-7, ".0000000"},
        {formatCompact8, 3.7, "3.700000"},
        {formatCompact8, 1e12, "99999999"},
    };
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(c.x);
        EXPECT_EQ(c.format(c.x), c.text);
    }
}

TEST(ShortenPath, FitsTheLabel) {
    struct Case {
        const char* path;
        int width;
        const char* shown;
    };
    // At 7 pixels a character, 7 * 16 holds exactly 16. The middle directories go first, keeping
    // the first three characters and the file name: 3 + 4 + 1 + 17 = 25. If that is still too
    // wide, the end is cut and closed with three dots.
    const Case cases[] = {
        {"", 10, "Файл не выбран!"},
        {"C:\\data\\cell.txt", 7 * 16, "C:\\data\\cell.txt"},
        {"C:\\data\\long\\cell-00000001.txt", 7 * 25, "C:\\ ...\\cell-00000001.txt"},
        {"C:\\data\\long\\cell-00000001.txt", 7 * 12, "C:\\ ...\\c..."},
        {"C:\\data-of-a-long-name.txt", 7 * 14, "C:\\data-of-..."},
        {"/home/lab/results/cell.txt", 7 * 16, "/ho .../cell.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(shortenPath(c.path, c.width, test::measureChars), c.shown);
    }
}

TEST(ShortenPath, GivesUpPastAThousandPixels) {
    // 203 characters measure 1421 pixels, past the limit, so the path comes back whole although
    // the label has only 10.
    const std::string path = "C:\\" + std::string(200, 'x');
    EXPECT_EQ(shortenPath(path, 10, test::measureChars), path);
}

}  // namespace
}  // namespace vez
