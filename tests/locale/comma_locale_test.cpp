// Every text the workstation writes keeps "." as the decimal point although the Qt
// application runs under the system locale, which may write "0,5".
#include <gtest/gtest.h>

#include <unistd.h>

#include <clocale>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "comma_locale.h"
#include "core/number_text.h"
#include "core/settings_file.h"
#include "core/settings_values.h"
#include "monitor/monitor_view.h"
#include "program/text_format.h"
#include "recording/cycle_lines.h"
#include "recording/time_field.h"

namespace vez::testing {
namespace {

namespace fs = std::filesystem;

// Runs each test under a locale with a decimal comma, and skips it where the machine has no such
// locale, since a pass there would prove nothing.
class CommaLocaleTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!locale_.active()) GTEST_SKIP() << "neither ru_RU.UTF-8 nor de_DE.UTF-8 is installed";
        // The test means something only if printf itself now writes a comma.
        ASSERT_STREQ(std::localeconv()->decimal_point, ",");
    }
    // Built with the fixture, before SetUp() runs, so the locale is already switched when SetUp()
    // looks at it.
    CommaLocale locale_;
};

// Every number here has a fraction, so a formatter that followed the locale would show a comma.
// The time cases cover both a clock text (125.25 s is 2:05.25) and decimal hours (5400 s is 1.5).
TEST_F(CommaLocaleTest, NumberTextsKeepThePoint) {
    Station s;
    s.device.linkUp = true;
    s.device.deviceType = 21;
    s.device.meanPeriod = 0.0207;
    s.device.operatingHours = 12.5;
    // Gives 10.0 percent of the memory, a text with a decimal point to check.
    s.device.recordsWaiting = 27034;
    s.channels[0].esr = 0.5;
    const MonitorView monitor = monitorView(s, {});
    struct Case { std::string text, expected; };
    for (const Case& c : std::vector<Case>{
             {formatFixed6(0.5), "0.5000"},
             {formatFixed6(-1.25), "-1.250"},
             {formatFixed8(1.25), "1.250000"},
             {formatCompact6(0.5), ".50000"},
             {formatCompact7(-0.25), "-.25000"},
             {formatCompact8(1.25), "1.250000"},
             {formatPercent(87.5), "  87.5"},
             {formatTimeField(125.25, 4), "  2:05.25"},
             {formatTimeField(5400, 2), " 1.500000"},
             {voltageText(1.5), " 1.500 В"},
             {currentText(0.0123, 2), " 12.30 мА"},
             {currentText(-3.2e-5, 7), "-32.00 мкА"},
             {monitor.period, "20.7"},
             {monitor.operatingHours, "12.5"},
             {monitor.memoryPercent, "10.0"},
             {monitor.panels[0].esr, " 0.5000 Ом"},
             {formatSettingsReal(1.25), "1.250000000000000000"},
             {scientificText(1250, 2), "1.25e+03"}}) {
        EXPECT_EQ(c.text, c.expected);
    }
    // Reading must not follow the locale either: a comma is refused outright, not read as 0 with
    // the rest ignored.
    EXPECT_EQ(parseNumber("0.5"), 0.5);
    EXPECT_FALSE(parseNumber("0,5").has_value());
}

// The values are exact in binary (0.5, 1.25, -3.75), so the round trip can be compared with plain
// equality.
TEST_F(CommaLocaleTest, SettingsFileWritesPointsAndReadsThemBack) {
    // The process id keeps test programs running at the same time out of each other's directory; a
    // leftover from an earlier process with the same id is removed first.
    const fs::path dir =
        fs::temp_directory_path() / ("vez_comma_locale_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    Station a;
    a.app.ready = true;
    a.app.settingsDir = dir.string();
    a.recording[0].stepCharge = 0.5;
    a.recording[0].lastTime = 1.25;
    a.recording[5].recentPoints[7].voltage = -3.75;
    saveSettings(a);
    EXPECT_TRUE(a.messages.empty());

    // Binary mode keeps the "\r\n" endings as they are in the file, which the searches below
    // depend on.
    std::ifstream in(dir / kSettingsFileName, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // The line ends on both sides make each match a whole line, so a longer number that merely
    // contains the digits does not count.
    for (const char* line : {"\r\n0.500000000000000000\r\n", "\r\n1.250000000000000000\r\n",
                             "\r\n-3.750000000000000000\r\n"}) {
        EXPECT_NE(bytes.find(line), std::string::npos) << line;
    }
    // Catches a comma in the many fields left at zero, which the three searches above do not look
    // at.
    EXPECT_EQ(bytes.find("0,000"), std::string::npos);

    Station b;
    loadSettings(b, dir.string());
    EXPECT_TRUE(b.messages.empty());
    EXPECT_EQ(b.recording[0].stepCharge, 0.5);
    EXPECT_EQ(b.recording[0].lastTime, 1.25);
    EXPECT_EQ(b.recording[5].recentPoints[7].voltage, -3.75);
    // Compares the complete settings text of both stations, and so covers the fields not compared
    // one by one.
    EXPECT_EQ(settingsLines(b), settingsLines(a));
    fs::remove_all(dir);
}

}  // namespace
}  // namespace vez::testing
