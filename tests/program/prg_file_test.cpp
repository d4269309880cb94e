/*
 * Tests saving a channel's program to a text file and loading it back. The form in
 * station.editor.controls is saved to a scratch directory, the lines are compared or edited, and
 * loadProgramFile reads them into the program of the selected channel and into the form. A load is
 * all or nothing: one unreadable line leaves program, form and label as they were and puts a
 * message in station.messages. Tests take each expected message out before they go on, since
 * leftovers would upset later checks.
 */
#include "program/prg_file.h"

#include <gtest/gtest.h>

#include <fstream>

#include "core/cp1251.h"
#include "core/text_file.h"
#include "program/editor.h"
#include "program/text_format.h"
#include "program_test_util.h"
#include "scratch_dir.h"

namespace vez {
namespace {

using test::makeStep;
using test::measureChars;

// Shown when the file opens but its lines cannot be used; a file that cannot be opened has a
// message of its own. The leading blanks are part of the compared text.
const char* const kDataMessage = "  Данные из Файла программы тестирования загрузить не удалось!";

class PrgFile : public ::testing::Test {
protected:
    void SetUp() override {
        test::makeIdle(station);
        station.editor.controls = test::startableProgram();
    }
    std::string path(const std::string& name) { return dir.file(name); }
    // Empty when the file could not be saved or read back, which the callers' size checks report.
    std::vector<std::string> savedLines() {
        // ASSERT_TRUE cannot stand here, because it returns without a value and this function
        // returns the lines.
        EXPECT_TRUE(saveProgramFile(station, path("saved.prg"), measureChars));
        return readTextFile(path("saved.prg")).value_or(std::vector<std::string>{});
    }
    // Writes the lines without going through saveProgramFile, so a test can load contents that a
    // save would not produce.
    bool load(const std::vector<std::string>& lines) {
        writeTextFile(path("load.prg"), lines);
        return loadProgramFile(station, path("load.prg"), measureChars);
    }
    testing::ScratchDir dir;
    Station station;
};

TEST_F(PrgFile, StepBlockLayout) {
    const auto lines = savedLines();
    // 48 steps of 11 lines make 528, and 16 lines for the whole program follow. That is why the
    // cycle count sits at index 528 and the last line at 543.
    ASSERT_EQ(lines.size(), 544u);
    const std::vector<std::string> charge{"1", "1", "0", "4.2", "0", "10", "2", "0", "0", "0", "0"};
    // An unused step still takes its 11 lines: its value texts are empty, while the type, units
    // and options are written as 0.
    const std::vector<std::string> empty{"0", "", "0", "", "0", "", "0", "0", "0", "0", "0"};
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 11), charge);
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 11, lines.begin() + 22), empty);
    EXPECT_EQ(lines[528], "1");     // cycles
    EXPECT_EQ(lines[538], "Cell");  // object name
    EXPECT_EQ(station.editor.programFileLabel,
              shortenPath(path("saved.prg"), kProgramLabelWidth, measureChars));
}

TEST_F(PrgFile, SavedFromOneChannelLoadsIntoAnother) {
    TestProgram& form = station.editor.controls;
    form.steps[20] = makeStep(12, "5", 0, "1", 1, "2", 1);
    form.steps[20].esrPeriod = 3;
    form.steps[20].esrDuration = 6;
    form.steps[21] = makeStep(1, "", 0, "4.2", 0, "", 2);  // empty fields stay empty
    form.steps[21].minusDu = true;
    form.objectName = "Аккумулятор №7";
    form.iDchMaxUnit = 2;
    form.cycleFileOn = true;
    form.saveLog = true;
    form.timeFormat = 4;
    // Called for its effects only: it writes saved.prg, and the form's contents are then in the
    // program of channel index 0, which is copied next.
    savedLines();
    const TestProgram saved = station.programSet.programs[0];

    selectChannel(station, 3, measureChars);
    station.programSet.programs[3].rawFileName = "/data/other";
    station.programSet.programs[4].master = false;
    ASSERT_TRUE(loadProgramFile(station, path("saved.prg"), measureChars));
    TestProgram loaded = station.programSet.programs[3];
    EXPECT_EQ(loaded.rawFileName, "/data/other");
    // The RAW file name belongs to the channel and survives the load, so it is evened out before
    // the two programs are compared.
    loaded.rawFileName = saved.rawFileName;
    EXPECT_EQ(programFileLines(loaded), programFileLines(saved));
    EXPECT_EQ(station.editor.controls.objectName, "Аккумулятор №7");
    EXPECT_FALSE(station.editor.programFileLabel.empty());
}

TEST_F(PrgFile, CyrillicIsStoredInCp1251) {
    station.editor.controls.objectName = "Элемент";
    savedLines();
    // Binary mode keeps the CR LF pairs as they are on disk; text mode could turn them into single
    // line feeds on Windows.
    std::ifstream in(path("saved.prg"), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(bytes.find("\r\n" + utf8ToCp1251("Элемент") + "\r\n"), std::string::npos);
    EXPECT_EQ(bytes.substr(bytes.size() - 2), "\r\n");
}

TEST_F(PrgFile, LengthAndLineRules) {
    struct Case {
        const char* name;
        void (*edit)(std::vector<std::string>&);
        bool loads;
    };
    // Lines past the 544th are ignored and a missing one is fatal. An integer has to be readable,
    // with no blank and not empty, but not in range: unit 9 loads, and judging it is left to the
    // step evaluation.
    const Case cases[] = {
        {"543 lines", [](auto& l) { l.pop_back(); }, false},
        {"600 lines", [](auto& l) { l.resize(600, "x"); }, true},
        {"flag 5", [](auto& l) { l[7] = "5"; }, true},
        {"flag x", [](auto& l) { l[7] = "x"; }, false},
        {"integer with blank", [](auto& l) { l[0] = " 1"; }, false},
        {"unit out of list", [](auto& l) { l[2] = "9"; }, true},
        {"empty integer", [](auto& l) { l[543] = ""; }, false},
    };
    const auto good = savedLines();
    ASSERT_EQ(good.size(), 544u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto lines = good;
        c.edit(lines);
        EXPECT_EQ(load(lines), c.loads);
        // Taking the message below empties the queue again, which the next loading case relies on.
        EXPECT_EQ(station.messages.empty(), c.loads);
        if (!c.loads) {
            EXPECT_EQ(station.messages.take().text, kDataMessage);
        }
    }
    auto flag = good;
    flag[7] = "5";
    load(flag);
    EXPECT_TRUE(station.programSet.programs[0].steps[0].minusDu);
}

TEST_F(PrgFile, FailedLoadChangesNothing) {
    auto lines = savedLines();
    ASSERT_EQ(lines.size(), 544u);
    lines[0] = "8";      // an early line that would have been taken
    lines[101] = "bad";  // unit line of step 10
    station.editor.programFileLabel = "old.prg";
    const auto before = programFileLines(station.programSet.programs[0]);
    EXPECT_FALSE(load(lines));
    EXPECT_EQ(programFileLines(station.programSet.programs[0]), before);
    EXPECT_EQ(station.editor.controls.steps[0].typeIndex, 1);
    EXPECT_EQ(station.editor.programFileLabel, "old.prg");
    EXPECT_FALSE(station.editor.switching);
    EXPECT_TRUE(station.editor.showScheme);
}

TEST_F(PrgFile, UnreadableAndUnwritableFilesAreReported) {
    EXPECT_FALSE(loadProgramFile(station, path("missing.prg"), measureChars));
    EXPECT_EQ(station.messages.take().text, "  Файл программы тестирования открыть не удалось!");
    // A known label shows that a failed save does not replace it with the new path.
    station.editor.programFileLabel = "old.prg";
    EXPECT_FALSE(saveProgramFile(station, path("no/such/dir.prg"), measureChars));
    EXPECT_EQ(station.messages.take().text, "  Файл программы тестирования сохранить не удалось!");
    EXPECT_EQ(station.editor.programFileLabel, "old.prg");
}

}  // namespace
}  // namespace vez
