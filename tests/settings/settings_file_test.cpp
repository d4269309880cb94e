/*
 * Checks the settings file, a list of text lines in which each item is found by its line number
 * alone. settingsLines turns a station into that list and applySettingsLines restores one from it;
 * saveSettings and loadSettings carry the list to and from disk as Windows-1251 with CR LF
 * endings. Most tests fill or alter one station, pass its lines to a second one and compare. The
 * others cover failures, which reach the user through the station's message queue, and the
 * countdown that delays a requested save.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/access_code.h"
#include "core/cp1251.h"
#include "core/settings_file.h"
#include "core/settings_layout.h"
#include "recording/result_files.h"

namespace vez {
namespace {

namespace fs = std::filesystem;

// Gives each test a directory named after it, so tests run side by side do not share a settings
// file. SetUp clears the directory first, since a run that was killed never reached TearDown.
class SettingsFile : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("vez_settings_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    // The file as stored, without decoding: Cyrillic text must be converted to Windows-1251 before
    // it is searched for here. A missing file reads as an empty string.
    std::string bytes() const {
        std::ifstream in(dir / kSettingsFileName, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    void writeBytes(const std::string& b) const {
        std::ofstream(dir / kSettingsFileName, std::ios::binary) << b;
    }
    fs::path dir;
};

// A station with something other than the default in every kind of item.
void fill(Station& s) {
    s.programSet.selected = 5;
    for (int c = 0; c < kChannels; ++c) {
        TestProgram& p = s.programSet.programs[c];
        p.master = c % 2 == 0;
        p.objectName = "Аккумулятор №" + std::to_string(c + 1);
        p.cyclesText = std::to_string(100 + c);
        p.duUnit = 1;
        p.timeFormat = 4;
        p.saveLog = true;
        p.rawFileName = "/data/Тест" + std::to_string(c) + "-00000001.txt";
        p.clkFileName = "/data/Тест" + std::to_string(c) + "-CLK.txt";
        for (int st = 0; st < kSteps; ++st) {
            // Depends on both step and channel, so that steps or channels swapped in the file
            // would change the lines.
            p.steps[st].typeIndex = (st + c) % 14;
            p.steps[st].value1Text = std::to_string(st) + ".5";
            p.steps[st].unit3 = 2;
            p.steps[st].minusDu = st % 3 == 0;
            p.steps[st].esrDuration = 15;
            DeviceStep& d = s.deviceSteps[c][st];
            d.typeCode = static_cast<std::uint8_t>(1 + st % 16);
            d.esrPeriodCode = 3;
            d.esrDurationCode = 12;
            d.text = "Заряд CC 1 А до 4.2 В";
        }
        ChannelRecording& r = s.recording[c];
        r.currentCodes = {4, 9};
        r.stepCharge = 1234.5 + c;
        r.chargeOut = -0.000123;
        r.esraCount = 17;
        r.stepStartMode = 10;
        r.saveCycle = true;
        // The last valid index: the file keeps 66 recent points a channel, numbered 0 to 65.
        r.recentIndex = 65;
        r.lastCycle = 9999999;
        r.recentPoints[64] = {123456, 47, 11, 3600.25, 0.0123, 4.19984375, -0.99};
        s.channels[c].endText = "Завершено пользователем: 15.12.2026 10:00:00";
        // Differs by channel and lies next to lastCycle's value without equalling it, so mixing up
        // the two items would show.
        s.requests.cycles[c] = 9999998 - c;
    }
    s.rawChart.rows[15].source = 16;
    s.rawChart.rows[3].colours[6] = -2147483643;  // a system colour
    s.rawChart.scaleTexts[13] = "1e3";
    s.rawChart.pointStyles[2] = 3;
    s.views.shownGroup = 12;
    s.cycleChart.rows[7] = {9, 123, 456};
    s.cycleChart.parameterRight = 6;
    s.cycleChart.hideCycle1 = true;
    s.cycleChart.minusQE = true;
    s.cycleChart.pointCount = 2;
    s.views.slotRawNames[7] = "Файл 8-00000002.txt";
    s.analyzer.address = "10.0.0.7";
    s.analyzer.autoConnect = false;
    s.switchConnection.address = "10.0.0.8";
    s.window = {4, 33, 44, 900, 1400, true};
    s.service.useSwitch = true;
    s.service.channels[7] = true;
    s.service.supplyPort = 11;
    s.service.accessCodeHash = hashAccessCode("1234");
}

TEST_F(SettingsFile, EveryItemLandsOnItsLine) {
    Station s;
    fill(s);
    const auto lines = settingsLines(s);
    // One line more than kSettingsLines: the hashed access code checked at the end of this test
    // lies beyond the numbered layout.
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(kSettingsLines) + 1);
    struct Case { int line; std::string text; };
    // `line` counts from 1. Sections repeat in blocks of fixed size: a program takes 545 lines, so
    // channel 2's master flag is on 9 + 545 = 554 and the programs end on 8 + 8 * 545 = 4368. An
    // item added inside a block would move everything after it and make existing files unreadable.
    for (const Case& c : std::vector<Case>{
             {6, "1"}, {7, "0"},                                // A: channel 6 selected
             {9, "1"}, {554, "0"},                              // B: masters
             {548, "Аккумулятор №1"},                             // B: channel 1 object name
             {4368 - 5, "Аккумулятор №8"},                      // B: channel 8 object name
             {4369 + 15 * 8, "16"},                             // C: row 16 source
             {4497 + 4 + 14, "1e3"},                            // D: last scale text
             {4497 + 35 + 12, "1"},                             // D: result view К13
             {4548 + 7 * 3 + 2, "456"},                         // E: row 8 right colour
             {4596 + 1, "6"},                                   // F
             {4630 + 30, "Файл 8-00000002.txt"},                // G: slot Ф8 RAW name
             {4662 + 1, "1"},                                   // H
             {4664, "4"}, {4664 + 4, "1234.500000000000000000"},  // I
             {4664 + 23, "Завершено пользователем: 15.12.2026 10:00:00"},
             {4856, "10.0.0.7"}, {4858, "0"}, {4863, "1400"},   // J
             {4864, "65"}, {4865, "9999999"},                   // K
             {4864 + 2 + 64 * 7 + 3, "3600.250000000000000000"},
             {8576 + 2, "1"}, {8576 + 12, "11"},                // L
             {8589, "1"}, {8590, "9999998"},                    // M
             {8605, "1"},                                       // N
             {8606, "1"}, {8606 + 3, "Заряд CC 1 А до 4.2 В"},  // O
             {10142, "2"}}) {                                   // P
        // The vector counts from 0, hence the - 1; at() throws on a line past the end instead of
        // reading beyond the vector.
        EXPECT_EQ(lines.at(c.line - 1), c.text) << "line " << c.line;
    }
    EXPECT_EQ(lines[10142].substr(0, 3), "$y$") << "the access code is stored only as a hash";
}

TEST_F(SettingsFile, WrittenAndReadBackGivesTheSameStateButNotTheScreenPositionBox) {
    Station a;
    fill(a);
    a.app.ready = true;
    a.app.settingsDir = dir.string();
    saveSettings(a);
    EXPECT_TRUE(a.messages.empty());

    // A new station, so whatever equals `a` below has come through the file.
    Station b;
    loadSettings(b, dir.string());
    EXPECT_TRUE(b.messages.empty());
    // Compares every stored item at once. rememberPosition is set in neither list, which is why
    // the lines can agree while the flag, checked below, does not come back.
    EXPECT_EQ(settingsLines(b), settingsLines(a));
    EXPECT_EQ(b.programSet.selected, 5);
    EXPECT_EQ(b.views.shownGroup, 12);
    EXPECT_EQ(b.recording[3].recentPoints[64], a.recording[3].recentPoints[64]);
    EXPECT_DOUBLE_EQ(b.recording[2].chargeOut, -0.000123);
    EXPECT_FALSE(b.analyzer.autoConnect);
    EXPECT_FALSE(b.window.rememberPosition);
    EXPECT_TRUE(accessCodeMatches("1234", b.service.accessCodeHash));
    EXPECT_FALSE(accessCodeMatches("8203", b.service.accessCodeHash));
    // Cyrillic texts are stored in Windows-1251, byte for byte.
    EXPECT_NE(bytes().find(utf8ToCp1251("Аккумулятор №1") + "\r\n"), std::string::npos);
}

TEST_F(SettingsFile, AFileCutAfterTheProgramsRestoresThemAndReportsTheRest) {
    Station a;
    fill(a);
    auto lines = settingsLines(a);
    lines.resize(4368);
    Station b;
    // Loading is not all or nothing: false reports the missing rest, but what was read before the
    // cut stays applied.
    EXPECT_FALSE(applySettingsLines(b, lines));
    for (int c = 0; c < kChannels; ++c) {
        EXPECT_EQ(b.programSet.programs[c].objectName, a.programSet.programs[c].objectName);
        EXPECT_EQ(b.programSet.programs[c].steps[47].value1Text, "47.5");
    }
    EXPECT_EQ(b.rawChart.rows[15].source, 0) << "chart options keep their defaults";

    writeBytes(std::string());
    std::ofstream(dir / kSettingsFileName, std::ios::binary) << [&] {
        std::string out;
        for (const auto& l : lines) out += utf8ToCp1251(l) + "\r\n";
        return out;
    }();
    Station c;
    loadSettings(c, dir.string());
    // Only the read failure is reported, since the file itself could be opened.
    ASSERT_EQ(c.messages.size(), 1u);
    EXPECT_EQ(c.messages.take().text, kSettingsReadFailed);
    EXPECT_EQ(c.app.saveCountdown, 30) << "a save is requested";
}

TEST_F(SettingsFile, AResultViewBeyondTheSixteenStoredChoicesComesBackAsK1) {
    Station a;
    a.views.shownGroup = 20;  // a previous-cycle view, which is not stored
    const auto lines = settingsLines(a);
    for (int k = 0; k < 16; ++k) EXPECT_EQ(lines[4497 + 34 + k], "0") << k;
    Station b;
    // Starts away from 0, so that the 0 expected below must come from the load and not from a
    // default.
    b.views.shownGroup = 9;
    EXPECT_TRUE(applySettingsLines(b, lines));
    EXPECT_EQ(b.views.shownGroup, 0);
}

TEST_F(SettingsFile, FlagsReadAnyNonZeroAsSetAndRealsAnyDecimalNotation) {
    Station a;
    auto lines = settingsLines(a);
    lines[8] = "2";                                  // channel 1 master
    lines[4664 + 3] = "0.00000000000000000000";     // stepCharge of channel 1
    lines[4664 + 4] = "2.5e1";                      // stepEnergy of channel 1
    Station b;
    b.programSet.programs[0].master = false;
    // Not zero beforehand, so the long row of zeros must really be parsed and stored.
    b.recording[0].stepCharge = 7;
    EXPECT_TRUE(applySettingsLines(b, lines));
    EXPECT_TRUE(b.programSet.programs[0].master);
    EXPECT_EQ(b.recording[0].stepCharge, 0.0);
    EXPECT_EQ(b.recording[0].stepEnergy, 25.0);
}

TEST_F(SettingsFile, ARecentPointIndexOutsideTheRingStopsTheLoadInsteadOfCrashing) {
    for (const char* bad : {"20000000", "66", "-1"}) {
        Station a;
        auto lines = settingsLines(a);
        // 66 is the first index past the ring, and a negative one lies before it. The value is
        // refused before it is assigned, so the index set on `b` stays 3.
        lines[4864 - 1] = bad;  // channel 1's recentIndex
        Station b;
        b.recording[0].recentIndex = 3;
        EXPECT_FALSE(applySettingsLines(b, lines)) << bad;
        EXPECT_EQ(b.recording[0].recentIndex, 3) << bad;
    }
}

// The standard number parsers accept "nan" and "inf", so the loader has to refuse them itself;
// otherwise they would spread through later sums. 256 is the first value that does not fit in a
// byte.
TEST_F(SettingsFile, OutOfRangeCodesAndNonDecimalRealsStopTheLoad) {
    const struct {
        int line;
        const char* text;
    } cases[] = {
        {4664 + 4, "nan"},    // stepCharge of channel 1
        {4664 + 4, "inf"},
        {4865, "-5"},         // lastCycle of channel 1
        {4864 + 2 + 2, "256"},  // the first recent point's step index
    };
    for (const auto& c : cases) {
        Station a;
        auto lines = settingsLines(a);
        lines[static_cast<std::size_t>(c.line - 1)] = c.text;
        Station b;
        EXPECT_FALSE(applySettingsLines(b, lines)) << c.line << " " << c.text;
    }
}

TEST_F(SettingsFile, NoFileGivesBothMessagesAndTheDesignDefaults) {
    Station s;
    applyDesignDefaults(s);
    loadSettings(s, dir.string());
    // take() hands out the oldest message first, so the order is part of the check: the failed
    // opening, then the failed reading.
    ASSERT_EQ(s.messages.size(), 2u);
    EXPECT_EQ(s.messages.take().text, kSettingsOpenFailed);
    EXPECT_EQ(s.messages.take().text, kSettingsReadFailed);
    EXPECT_EQ(s.programSet.selected, 0);
    EXPECT_TRUE(s.programSet.programs[0].master);
    for (int c = 1; c < kChannels; ++c) EXPECT_FALSE(s.programSet.programs[c].master) << c;
    EXPECT_FALSE(fs::exists(dir / kSettingsFileName)) << "nothing is written before start-up ends";
    // The stored hash is still empty without a file, and an empty hash stands for the default
    // code.
    EXPECT_TRUE(accessCodeMatches(kDefaultAccessCode, s.service.accessCodeHash));
}

TEST_F(SettingsFile, AFailedSaveIsReportedAndKeepsTheOldFile) {
    Station s;
    s.app.ready = true;
    s.app.settingsDir = dir.string();
    saveSettings(s);
    const std::string before = bytes();
    // Something in the way of the new file makes the write fail, even for root.
    fs::create_directory(dir / (std::string(kSettingsFileName) + ".tmp"));
    // Makes the new contents differ from the old, so that a write which went through would be
    // noticed.
    s.analyzer.address = "changed";
    saveSettings(s);
    ASSERT_EQ(s.messages.size(), 1u);
    EXPECT_EQ(s.messages.take().text, kSettingsWriteFailed);
    EXPECT_EQ(bytes(), before);
}

TEST_F(SettingsFile, ADeferredSaveHappensThirtySecondsAfterTheLastRequest) {
    Station s;
    s.app.ready = true;
    s.app.settingsDir = dir.string();
    requestSettingsSave(s);
    for (int i = 0; i < 10; ++i) settingsSaveTick(s);
    // Restarts the countdown at 30 instead of letting the 20 ticks left run out. After 29 more
    // ticks 1 is left and nothing is written; the 30th reaches 0 and saves.
    requestSettingsSave(s);
    for (int i = 0; i < 29; ++i) settingsSaveTick(s);
    EXPECT_FALSE(fs::exists(dir / kSettingsFileName));
    settingsSaveTick(s);
    EXPECT_TRUE(fs::exists(dir / kSettingsFileName));
    EXPECT_EQ(s.app.saveCountdown, 0);
    settingsSaveTick(s);
    // One more tick moves the counter from 0 to -1, so 0 lasts a single tick and the save is not
    // repeated.
    EXPECT_EQ(s.app.saveCountdown, -1);
}

TEST_F(SettingsFile, SavingStoresTheEditorFirstAndTheFlushClosesResultFiles) {
    Station s;
    s.app.ready = true;
    s.app.settingsDir = dir.string();
    // The hook stands in for an open program editor. Its text can be in the file only if saving
    // calls it before the lines are built.
    s.hooks.storeEditor = [](Station& st) { st.programSet.programs[0].objectName = "из редактора"; };
    s.recording[2].rawFile.reset(std::tmpfile());
    // One tick does both jobs: it closes the open result file and writes the settings.
    periodicFlushTick(s);
    EXPECT_FALSE(s.recording[2].rawFile);
    Station b;
    loadSettings(b, dir.string());
    EXPECT_EQ(b.programSet.programs[0].objectName, "из редактора");
}

}  // namespace
}  // namespace vez
