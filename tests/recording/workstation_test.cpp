/*
 * Checks that a station closed with closeWorkstation comes back the same through startWorkstation.
 * recordAndClose records on channel 1, starts a second test on channel 2 and closes, leaving its
 * files in the directory path(""). The tests then start new Station objects on that same directory
 * and compare views, selection and queued messages with those of the closed station, so the close
 * has to come before any restart.
 */
#include "recording/workstation.h"

#include <gmock/gmock.h>

#include "core/settings_file.h"
#include "recording_fixture.h"

namespace vez::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class WorkstationTest : public RecordingTest {
protected:
    // Records a few lines on channels 1 and 2, then closes as the window does.
    void recordAndClose() {
        chooseAndStart("one");
        feed(0, 0, 11, 1.0, 3.9, -1.0);
        // Channel 2 takes over channel 1's whole program, so a result file of its own is chosen
        // before its start.
        station.programSet.programs[1] = station.programSet.programs[0];
        station.programSet.selected = 1;
        showProgram(station, 1);
        chooseResultFile(station, path("two.txt"));
        startTest(station, "01.02.2024 10:00:00");
        station.app.settingsDir = path("");
        station.app.ready = true;
        closeWorkstation(station);
    }
    // Taking empties the queue, so a second call on the same station gives only what was queued
    // since.
    std::vector<std::string> texts(Station& s) {
        std::vector<std::string> out;
        while (!s.messages.empty()) out.push_back(s.messages.take().text);
        return out;
    }
};

TEST_F(WorkstationTest, StartWithoutSettingsGivesBothMessagesAndChannelOne) {
    Station fresh;
    startWorkstation(fresh, path(""));
    EXPECT_THAT(texts(fresh), ElementsAre(kSettingsOpenFailed, ::testing::_));
    EXPECT_TRUE(fresh.app.ready);
    EXPECT_EQ(fresh.programSet.selected, 0);
    EXPECT_TRUE(fresh.editor.controls.master);
    // The settings save reads the editor first.
    fresh.editor.controls.objectName = "typed";
    fresh.hooks.storeEditor(fresh);
    EXPECT_EQ(fresh.programSet.programs[0].objectName, "typed");
}

TEST_F(WorkstationTest, RestartRestoresViewsAndADeletedRawFileOnlyCostsItsOwnView) {
    recordAndClose();
    const LineList recorded = rawView(0);
    ASSERT_FALSE(recorded.empty());

    Station again;
    startWorkstation(again, path(""));
    EXPECT_THAT(texts(again), IsEmpty());
    EXPECT_EQ(again.views.raw[0].lines, recorded);
    EXPECT_EQ(again.programSet.selected, 1);
    EXPECT_EQ(again.editor.controls.rawFileName, program(1).rawFileName);

    // The name comes from the closed station, whose program still holds it.
    std::filesystem::remove(program(0).rawFileName);
    Station third;
    startWorkstation(third, path(""));
    EXPECT_THAT(texts(third),
                ElementsAre("  Не удалось загрузить файл RAW-результатов для канала №1!"));
    EXPECT_THAT(third.views.raw[0].lines, IsEmpty());
    EXPECT_EQ(third.views.clk[0], clkView(0));
}

}  // namespace
}  // namespace vez::testing
