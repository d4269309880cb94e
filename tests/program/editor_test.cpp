/*
 * Drives the program editor without a window: tests type into the controls, call the editor's
 * functions and inspect the EditorView that refreshEditor() returns. The controls hold the program
 * on screen, while programSet holds the stored one for every channel; switching channels stores
 * the first and loads the next. A refresh also changes the station, for example the prepared
 * device steps, the scheme mask and the selected channel, so checks on those need a refresh first.
 */
#include "program/editor.h"

#include <gtest/gtest.h>

#include "program/key_filters.h"
#include "program/step_text.h"
#include "program_test_util.h"

namespace vez {
namespace {

using test::makeStep;
using test::measureChars;

class Editor : public ::testing::Test {
protected:
    // Also called by hand inside the table loops, so it has to rebuild the whole state and not
    // rely on a fresh fixture.
    void SetUp() override {
        station = Station{};
        test::makeIdle(station);
        for (TestProgram& p : station.programSet.programs) p = test::startableProgram();
        station.programSet.programs[0].rawFileName = "/data/cell";
        // Must follow the changes to the programs, because it fills the controls from the stored
        // program.
        showProgram(station, 0);
    }
    EditorView refresh() { return refreshEditor(station, measureChars); }
    void select(int c) { selectChannel(station, c, measureChars); }
    Station station;
    // A shortcut into station, which therefore has to be declared first. It stays valid when
    // SetUp() assigns a new Station, as the object itself remains in place.
    TestProgram& controls = station.editor.controls;
};

// Breaks one condition at a time: a step value that is not accepted, no step at all, then an empty
// cycle count. The controls are restored before the last, so only the header can be the cause.
TEST_F(Editor, StartNeedsValidStepsAStepAndAValidHeader) {
    EXPECT_TRUE(refresh().startEnabled);
    controls.steps[0].value1Text = "9";
    EXPECT_FALSE(refresh().startEnabled);
    controls.steps[0] = ProgramStep{};
    EXPECT_FALSE(refresh().startEnabled);  // all "Нет"
    controls = test::startableProgram();
    controls.cyclesText = "";
    const EditorView view = refresh();
    EXPECT_FALSE(view.startEnabled);
    EXPECT_EQ(view.marks.cycles, FieldMark::Invalid);
}

// A running channel locks starting and editing, but the program can still be saved.
TEST_F(Editor, LockedWhileTheChannelRuns) {
    station.channels[0].mode = 2;
    const EditorView view = refresh();
    EXPECT_FALSE(view.startEnabled || view.programFieldsEnabled || view.rows[0].enabled);
    EXPECT_TRUE(view.saveEnabled);
    // A running master's steps stay prepared: their texts and codes follow the program.
    EXPECT_EQ(station.deviceSteps[0][0].typeCode, 1);
    EXPECT_FALSE(stepText(station, 0, 0).empty());
    EXPECT_EQ(view.marks.cycles, FieldMark::Window);
}

TEST_F(Editor, SlaveRowsAreHiddenAndNotPrepared) {
    select(1);
    // A leftover code, so that the 0 found after the refresh shows the slave's steps were cleared
    // and not merely never filled.
    station.deviceSteps[1][0].typeCode = 4;
    chooseScheme(station, false, measureChars);
    const EditorView view = refresh();
    EXPECT_FALSE(view.rows[0].visible);
    EXPECT_EQ(station.deviceSteps[1][0].typeCode, 0);
    EXPECT_FALSE(view.saveEnabled || view.startEnabled);
    // Channel 1 is the top bit, so channel 2 becoming a slave clears bit 6. Its master, channel 1,
    // then leads a group of two.
    EXPECT_EQ(station.requests.schemeMask, 0b10111111);
    EXPECT_EQ(station.programSet.groupSize[0], 2);
}

// Text is stored as typed even if it is no number; otherwise a half-finished entry would be lost
// on a change of channel.
TEST_F(Editor, SwitchingChannelsStoresWhatWasTyped) {
    select(1);
    controls.steps[5].value1Text = "abc";
    select(2);
    EXPECT_EQ(controls.steps[5].value1Text, "");
    select(1);
    EXPECT_EQ(controls.steps[5].value1Text, "abc");
    EXPECT_EQ(refresh().rows[5].fields[0].mark, FieldMark::Window);  // type "Нет": hidden
}

TEST_F(Editor, ChannelOneIsAlwaysAMaster) {
    station.programSet.programs[0].master = false;
    // The controls must be cleared too: leaving the channel stores them, and a master flag still
    // set there would overwrite the one cleared above.
    controls.master = false;
    select(1);
    select(0);
    const EditorView view = refresh();
    EXPECT_TRUE(view.masterChecked);
    EXPECT_FALSE(view.slaveEnabled);
    EXPECT_TRUE(station.programSet.programs[0].master);
}

// Channel 3 can become a slave only while channel 2, the one before it, is idle. Once it is a
// slave, the way back to master is barred by the same running neighbour.
TEST_F(Editor, SchemeButtonsNeedIdleNeighbours) {
    select(2);
    EXPECT_TRUE(refresh().slaveEnabled);
    station.channels[1].mode = 2;
    EditorView view = refresh();
    EXPECT_FALSE(view.slaveEnabled);
    EXPECT_TRUE(view.masterEnabled);
    station.editor.controls.master = false;
    EXPECT_FALSE(refresh().masterEnabled);
    station.device.linkUp = false;
    EXPECT_FALSE(refresh().masterEnabled);
}

// A click in the middle of a channel switch is written to the stored program, but nothing is
// redrawn or requested; the mask still has every channel as master.
TEST_F(Editor, SchemeClickDuringSwitchingOnlyRecords) {
    select(3);
    station.editor.switching = true;
    station.editor.showScheme = false;
    chooseScheme(station, false, measureChars);
    EXPECT_FALSE(station.programSet.programs[3].master);
    EXPECT_FALSE(station.editor.showScheme);
    EXPECT_EQ(station.requests.schemeMask, 255);  // no refresh ran
}

// The fifth channel gets its own scheme and file name beforehand, so the test can tell that these
// two survive while steps and object name are replaced. The label of the loaded program file is
// cleared, as the program no longer comes from that file.
TEST_F(Editor, LikePreviousCopiesAllButSchemeAndFiles) {
    TestProgram& four = station.programSet.programs[3];
    four.steps[10] = makeStep(8, "5", 1);
    four.objectName = "Четвёртый";
    four.rawFileName = "/data/four";
    station.programSet.programs[4].master = false;
    station.programSet.programs[4].rawFileName = "/data/five";
    select(4);
    station.editor.programFileLabel = "x.prg";
    copyPreviousProgram(station, true, measureChars);
    const TestProgram& five = station.programSet.programs[4];
    EXPECT_EQ(five.steps[10].value1Text, "5");
    EXPECT_EQ(five.objectName, "Четвёртый");
    EXPECT_FALSE(five.master);
    EXPECT_EQ(five.rawFileName, "/data/five");
    EXPECT_EQ(controls.objectName, "Четвёртый");
    EXPECT_TRUE(station.editor.programFileLabel.empty());
}

// Cancelling is not a plain no-op: typed text that was not stored is replaced by the stored
// program, and the file label goes as well.
TEST_F(Editor, LikePreviousCancelledShowsTheStoredProgram) {
    select(4);
    controls.objectName = "typed, not stored";
    station.editor.programFileLabel = "x.prg";
    copyPreviousProgram(station, false, measureChars);
    EXPECT_EQ(controls.objectName, "Cell");
    EXPECT_TRUE(station.editor.programFileLabel.empty());
}

// Any repeats still to be sent lock the channel choice; at 0 it is free again.
TEST_F(Editor, ChannelsLockedWhileAProgramIsSent) {
    station.requests.programRepeats = 3;
    EXPECT_FALSE(refresh().channelsEnabled);
    station.requests.programRepeats = 0;
    EXPECT_TRUE(refresh().channelsEnabled);
}

// A selection beyond the model moves to its last channel: type 20 has two, so index 5 becomes 1.
// The unknown type 22 counts as having one.
TEST_F(Editor, SmallerAnalyzersFallBackToTheirChannels) {
    struct Case {
        std::uint8_t deviceType;
        int selected, expected;
        int visible;
    };
    for (const Case& c :
         {Case{20, 5, 1, 2}, Case{20, 2, 1, 2}, Case{19, 1, 0, 1}, Case{21, 5, 5, 8},
          Case{22, 4, 0, 1}}) {
        SCOPED_TRACE(c.deviceType);
        SetUp();
        select(c.selected);
        // Makes the selected channel a slave both on screen and in store, so that a channel the
        // model lacks can be seen turning back into a master.
        station.editor.controls.master = false;
        station.programSet.programs[c.selected].master = false;
        station.device.deviceType = c.deviceType;
        const EditorView view = refresh();
        EXPECT_EQ(view.selectedChannel, c.expected);
        EXPECT_EQ(std::count(view.channelVisible.begin(), view.channelVisible.end(), true),
                  c.visible);
        // The visible count is also the index of the first channel the model lacks; with all eight
        // visible there is none to look at.
        if (c.visible < 8) {
            EXPECT_TRUE(station.programSet.programs[c.visible].master);
        }
    }
}

// Groups 0 to 7 are channels and are cut to the model's last one, 5 to 1 for type 20. Groups from
// 8 up are kept on every model, and with type 0 nothing is moved, as the model is not known yet.
TEST_F(Editor, ResultViewFallsBackToTheLastChannelOfTheModel) {
    struct Case {
        std::uint8_t deviceType;
        int shown, expected;
    };
    for (const Case& c : {Case{20, 5, 1}, Case{20, 2, 1}, Case{20, 1, 1}, Case{19, 1, 0},
                          Case{19, 7, 0}, Case{22, 4, 0}, Case{21, 7, 7}, Case{0, 6, 6},
                          Case{19, 10, 10}, Case{20, 8, 8}, Case{19, 23, 23}}) {
        SCOPED_TRACE(::testing::Message() << int(c.deviceType) << " shows " << c.shown);
        SetUp();
        station.views.shownGroup = c.shown;
        station.device.deviceType = c.deviceType;
        refresh();
        EXPECT_EQ(station.views.shownGroup, c.expected);
    }
}

// Type 0 means no model has been reported, and both groups stay hidden until one is.
TEST_F(Editor, GroupsAppearOnceTheModelIsKnown) {
    station.device.deviceType = 0;
    EditorView view = refresh();
    EXPECT_FALSE(view.channelGroupVisible || view.schemeGroupVisible);
    station.device.deviceType = 21;
    view = refresh();
    EXPECT_TRUE(view.channelGroupVisible && view.schemeGroupVisible);
    select(2);  // hides the scheme group until the refresh after the switch
    EXPECT_FALSE(station.editor.schemeGroupShown);
    EXPECT_TRUE(refresh().schemeGroupVisible);
}

TEST_F(Editor, FileLabelsAreShortened) {
    station.programSet.programs[0].rawFileName = "/data/" + std::string(100, 'r');
    const EditorView view = refresh();
    // The integer division comes first and rounds the width down to whole characters of 7 units; a
    // width of 100 would give 98.
    EXPECT_EQ(measureChars(view.rawFileLabel), kRawLabelWidth / 7 * 7);
    EXPECT_EQ(view.clkFileLabel, "Файл не выбран!");
}

// Backspace has to pass both filters or typed text could not be deleted. The number filter refuses
// a comma, a plus sign and the exponent letter, leaving only plain decimals with a point.
TEST(KeyFilters, AcceptOnlyTheirCharacters) {
    for (char32_t c : {U'0', U'9', kBackspace}) {
        EXPECT_TRUE(acceptsDigitKey(c));
        EXPECT_TRUE(acceptsSignedNumberKey(c));
    }
    EXPECT_FALSE(acceptsDigitKey(U'-'));
    EXPECT_FALSE(acceptsDigitKey(U'.'));
    EXPECT_TRUE(acceptsSignedNumberKey(U'-'));
    EXPECT_TRUE(acceptsSignedNumberKey(U'.'));
    for (char32_t c : {U'a', U'e', U',', U'+', U' ', U'ж'}) EXPECT_FALSE(acceptsSignedNumberKey(c));
}

// Rows are 22 high and the position is rounded down: 43 is still in the row that begins at 22, and
// 44 begins the next.
TEST(EditorScroll, SnapsToWholeRows) {
    EXPECT_EQ(snapToRow(0), 0);
    EXPECT_EQ(snapToRow(43), 22);
    EXPECT_EQ(snapToRow(44), 44);
}

}  // namespace
}  // namespace vez
