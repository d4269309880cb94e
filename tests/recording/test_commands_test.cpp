/*
 * Drives the operator's commands on a fixture station and checks what they leave in the program,
 * the views, the result files and the settings. A run goes from choosing a file through the start,
 * fed points and a stop to the idle status that finishes the channel. That order matters, because
 * the idle status must neither drop a file just chosen nor write the end lines before the last
 * point has arrived.
 */
#include "recording/test_commands.h"

#include <gmock/gmock.h>

#include <functional>

#include "core/cp1251.h"
#include "core/settings_file.h"
#include "recording/result_files.h"
#include "recording/results_tab.h"
#include "recording_fixture.h"

namespace vez::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class TestCommandsTest : public RecordingTest {
protected:
    // The channel has to be shown first, since chooseResultFile is given no channel of its own. An
    // empty name plays a cancelled file dialog.
    void choose(const std::optional<std::string>& name) {
        showProgram(station, 0);
        chooseResultFile(station, name ? std::optional(path(*name)) : std::nullopt);
    }
    // Plays one status frame for channel 1. Mode 1 is idle and 3 running here; waiting is the
    // number of records the device still has to hand over.
    void status(std::uint8_t mode, std::uint32_t waiting = 0) {
        station.channels[0].mode = mode;
        station.device.recordsWaiting = waiting;
        station.hooks.finishIdleChannels(station);
    }
};

TEST_F(TestCommandsTest, ChoosingTheResultFile) {
    choose("cell.txt");
    EXPECT_EQ(program().rawFileName, path("cell-00000001.txt"));
    EXPECT_EQ(program().clkFileName, path("cell-CLK.txt"));
    // The hold protects the new file names: the channel is still idle at this point, and finishing
    // it would clear them.
    EXPECT_TRUE(station.channels[0].holdFinalise);
    EXPECT_THAT(messages(), IsEmpty());

    program().cycleFileOn = false;
    choose("other.txt");
    EXPECT_EQ(program().clkFileName, "");

    // Cancelling also drops the earlier choice and its hold, so the channel can be finished as
    // usual.
    choose(std::nullopt);
    EXPECT_EQ(program().rawFileName, "");
    EXPECT_FALSE(station.channels[0].holdFinalise);
}

TEST_F(TestCommandsTest, FileOfAnotherChannelsSeriesIsRefused) {
    // Index 2 is the channel the message calls №3. Its part 7 and the part 1 chosen here are
    // different files, so the refusal has to come from the shared series name, not from equal
    // paths.
    program(2).rawFileName = path("cell-00000007.txt");
    choose("cell.txt");
    EXPECT_THAT(messages(), ElementsAre("  ВНИМАНИЕ! Этот файл уже испольузется на кнале №3!"));
    EXPECT_EQ(program().rawFileName, "");
    EXPECT_EQ(program().clkFileName, "");
    EXPECT_FALSE(station.channels[0].holdFinalise);
}

TEST_F(TestCommandsTest, FileWithDataIsOnlyWarnedAbout) {
    // A file that exists but holds no bytes draws no warning; the one with a line in it does, and
    // the choice still stands.
    std::ofstream(path("empty-00000001.txt")).flush();
    choose("empty.txt");
    EXPECT_THAT(messages(), IsEmpty());
    std::ofstream(path("cell-00000001.txt")) << "old\r\n";
    choose("cell.txt");
    EXPECT_THAT(messages(), ElementsAre("  ВНИМАНИЕ! Выбранный файл не пустой и содержит данные. "
                                        "Выберете другой файл или имеющиеся в файле данные будут "
                                        "утеряны!"));
    EXPECT_EQ(program().rawFileName, path("cell-00000001.txt"));
}

TEST_F(TestCommandsTest, StartingAgainRecreatesTheFilesAndResetsTheRecording) {
    // Set for the first start only. That start leaves flags 4 and clears the switch, so the second
    // one, made without it, leaves flags 0.
    station.editor.protectionOff = true;
    chooseAndStart();
    EXPECT_EQ(station.requests.programFlags, 4);
    EXPECT_FALSE(station.editor.protectionOff);
    EXPECT_EQ(station.requests.programRepeats, kProgramRepeats);
    feed(1, 0, 11, 1, 3.9, -1.0);
    feed(1, 1, 23, 1, 3.9, 0.0);
    // The header ends at the first blank line. Adding 2 keeps the line end of its last line, which
    // the recreated file has as well.
    const std::string headerOnly =
        fileBytes("cell-CLK.txt").substr(0, fileBytes("cell-CLK.txt").find("\r\n\r\n") + 2);
    startTest(station, "01.02.2024 10:00:00");
    EXPECT_EQ(station.requests.programFlags, 0);
    EXPECT_EQ(fileBytes("cell-CLK.txt"), headerOnly);
    // The duplicate filter starts empty: the same point is taken again.
    feed(1, 0, 11, 1, 3.9, -1.0);
    // Nine header lines and the one point; a filter that still remembered the first run would
    // leave nine.
    EXPECT_EQ(rawView().size(), 10u);
    EXPECT_EQ(station.recording[0].lastCycle, 1u);
}

TEST_F(TestCommandsTest, StopWritesTheEndTextOnlyForAUserStop) {
    const struct {
        std::uint8_t mode;
        bool serviceRun;
        std::string endText;
    } cases[] = {
        {3, false, "Завершено пользователем: 01.02.2024 11:00:00"},
        {2, false, ""},
        {3, true, ""},
    };
    for (const auto& c : cases) {
        // Each case starts from a fresh channel, so an end text left by the case before cannot
        // pass for its own.
        station.channels[0] = ChannelState{};
        station.channels[0].mode = c.mode;
        station.hooks.stopServiceRun = [&](Station&, int channel) {
            return channel == 0 && c.serviceRun;
        };
        // The end text needs both mode 3 and no service run to stop, but the stop repeats are set
        // in all three cases.
        stopTest(station, 0, "01.02.2024 11:00:00");
        EXPECT_EQ(station.channels[0].endText, c.endText) << int(c.mode);
        EXPECT_EQ(station.channels[0].stopRepeats, kStopRepeats);
    }
}

TEST_F(TestCommandsTest, EndLinesFollowTheLastFetchedPoint) {
    chooseAndStart();
    status(1);  // held: the program has not started yet
    EXPECT_EQ(program().rawFileName, path("cell-00000001.txt"));
    status(3);
    feed(1, 0, 11, 1, 3.9, -1.0);
    stopTest(station, 0, "01.02.2024 11:00:00");
    // Idle with 33 records waiting must not finish the channel, or the end text would land ahead
    // of the point fed next.
    status(1, 33);  // still draining
    feed(1, 0, 11, 2, 3.8, -1.0);
    closeAllResultFiles(station);  // the minute flush may close the files meanwhile
    status(1, 0);
    // The first line end belongs to the last point's line and the second makes a blank line. Files
    // hold CP1251 bytes, so the text is converted here, while the views below are compared in
    // UTF-8.
    const std::string end =
        "\r\n\r\n" + utf8ToCp1251("Завершено пользователем: 01.02.2024 11:00:00") + "\r\n";
    for (const std::string name : {"cell-00000001.txt", "cell-CLK.txt"}) {
        const std::string bytes = fileBytes(name);
        EXPECT_EQ(bytes.substr(bytes.size() - end.size()), end) << name;
    }
    EXPECT_EQ(rawView().back(), "Завершено пользователем: 01.02.2024 11:00:00");
    EXPECT_EQ(clkView().back(), "Завершено пользователем: 01.02.2024 11:00:00");
    EXPECT_EQ(program().rawFileName, "");
    EXPECT_EQ(program().clkFileName, "");
    EXPECT_EQ(program().objectName, "");
    EXPECT_EQ(station.editor.controls.objectName, "");
    EXPECT_EQ(station.channels[0].endText, "");
    // Finished once: later status frames write nothing more.
    const std::string before = fileBytes("cell-00000001.txt");
    status(1);
    EXPECT_EQ(fileBytes("cell-00000001.txt"), before);
}

// No stopTest call means no end text. Going idle then adds nothing to the file, yet still clears
// its name and closes it.
TEST_F(TestCommandsTest, IdleChannelWithoutEndTextFinishesSilently) {
    chooseAndStart();
    status(3);
    feed(1, 0, 11, 1, 3.9, -1.0);
    const std::string before = fileBytes("cell-00000001.txt");
    status(1);
    EXPECT_EQ(fileBytes("cell-00000001.txt"), before);
    EXPECT_EQ(program().rawFileName, "");
    EXPECT_FALSE(station.recording[0].rawFile);
}

TEST_F(TestCommandsTest, EveryCommandSchedulesTheSettingsSave) {
    const struct {
        const char* what;
        std::function<void()> command;
    } cases[] = {
        {"cancelled file choice", [&] { choose(std::nullopt); }},
        {"file choice", [&] { choose("cell.txt"); }},
        {"stop", [&] { stopTest(station, 0, "01.02.2024 11:00:00"); }},
        {"results view", [&] { chooseResultView(station, 3); }},
    };
    for (const auto& c : cases) {
        // Reset before each command, so that a 30 left by the previous one cannot satisfy the
        // check.
        station.app.saveCountdown = -1;  // no save pending
        c.command();
        EXPECT_EQ(station.app.saveCountdown, 30) << c.what;
    }
}

TEST_F(TestCommandsTest, StartSavesTheSettingsAtOnce) {
    station.app.settingsDir = dir_.string();
    station.app.ready = true;
    showProgram(station, 0);
    chooseResultFile(station, path("cell.txt"));
    // The choice alone only schedules a save, so the file found after startTest was written by the
    // start itself.
    ASSERT_FALSE(exists("Settings.bin"));
    startTest(station, "01.02.2024 10:00:00");
    ASSERT_TRUE(exists("Settings.bin"));
    // A second station loaded from the same directory plays a restart: the result file name and
    // the step table must both survive it, as a running test depends on them.
    Station restarted;
    loadSettings(restarted, dir_.string());
    EXPECT_EQ(restarted.programSet.programs[0].rawFileName, program().rawFileName);
    EXPECT_EQ(restarted.deviceSteps[0][0].typeCode, step(0).typeCode);
}

TEST_F(TestCommandsTest, ResultsTabOffersTheChannelsOfTheModel) {
    const struct {
        std::uint8_t type;
        int channels;
    } cases[] = {{19, 1}, {20, 2}, {21, 8}, {0, 1}};
    for (const auto& c : cases) {
        station.device.deviceType = c.type;
        const ResultsTabView view = resultsTabView(station);
        for (int k = 0; k < kChannels; ++k) {
            EXPECT_EQ(view.choiceVisible[static_cast<std::size_t>(k)], k < c.channels)
                << int(c.type) << k;
        }
        EXPECT_TRUE(view.choiceVisible[31]);
    }
    // View 20 has raw lines only, so its CLK view is -1, whereas view 9 has both. Captions count
    // from 1 within their group, as in Ф2 for 9, but 24 shows its bare number.
    chooseResultView(station, 20);
    EXPECT_EQ(resultsTabView(station).rawView, 20);
    EXPECT_EQ(resultsTabView(station).clkView, -1);
    chooseResultView(station, 9);
    EXPECT_EQ(resultsTabView(station).clkView, 9);
    EXPECT_EQ(choiceCaption(9), "Ф2");
    EXPECT_EQ(choiceCaption(0), "К1");
    EXPECT_EQ(choiceCaption(24), "24");
}

}  // namespace
}  // namespace vez::testing
