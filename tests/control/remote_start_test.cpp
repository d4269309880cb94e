/*
 * Checks the two halves of a remote start: prepareRemoteStart, which gives a refusal's text or
 * readies the channel, and startRemoteTest, which sends the prepared program. A table drives the
 * refusals: each row spoils one thing in a station and request that would otherwise be accepted,
 * and one test body compares the text and what changed. Two more tests follow accepted starts and
 * look at what they do to the operator's own settings and edits.
 */
#include "control/remote_start.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "control_fixture.h"
#include "core/text_file.h"
#include "program/editor.h"
#include "program/prg_file.h"

namespace vez::testing {
namespace {

using control::RemoteRequest;

struct RefusalCase {
    // Also the suffix of the gtest case name, so it must be unique and made of letters and digits.
    const char* name;
    // Runs after the fixture's set-up and may change the station, the request or the directory.
    // Null stands for a workstation that does not allow remote control.
    std::function<void(Station&, RemoteRequest&, const std::string& dir)> arrange;
    const char* reason;  // nullopt when empty
};

// Every row begins with a request for channel 3, index 2 in the arrays. Reasons are compared
// whole, so a change of wording in a refusal must be made here too.
const RefusalCase kCases[] = {
    {"Allowed", [](Station&, RemoteRequest&, const std::string&) {}, ""},
    {"NoChannel", [](Station&, RemoteRequest& r, const std::string&) { r.channel = 9; },
     "the analyzer has no channel 9"},
    {"NoChannelOnATwoChannelAnalyzer",
     [](Station& s, RemoteRequest&, const std::string&) { s.device.deviceType = 20; },
     "the analyzer has no channel 3"},
    {"Running", [](Station& s, RemoteRequest&, const std::string&) { s.channels[2].mode = 11; },
     "channel 3 is not free: it must be an idle master with its group idle and no records "
     "waiting in the analyzer"},
    {"ASlave",
     [](Station& s, RemoteRequest&, const std::string&) {
         s.programSet.programs[2].master = false;
     },
     "channel 3 is not free: it must be an idle master with its group idle and no records "
     "waiting in the analyzer"},
    {"ItsGroupRunning",
     [](Station& s, RemoteRequest&, const std::string&) {
         // Channel 4 becomes a slave in channel 3's group and runs, while channel 3 itself stays
         // an idle master: only the group can cause this refusal.
         s.programSet.programs[3].master = false;
         s.channels[3].mode = 11;
     },
     "channel 3 is not free: it must be an idle master with its group idle and no records "
     "waiting in the analyzer"},
    {"RecordsWaiting",
     [](Station& s, RemoteRequest&, const std::string&) { s.device.recordsWaiting = 12; },
     "channel 3 is not free: it must be an idle master with its group idle and no records "
     "waiting in the analyzer"},
    {"OperatorEditing",
     [](Station& s, RemoteRequest&, const std::string&) {
         // The program is shown first, so the new cycle count exists only in the editor's controls
         // and differs from what the channel stores.
         s.programSet.selected = 2;
         showProgram(s, 2);
         s.editor.controls.cyclesText = "12";
     },
     "the operator is editing the program of channel 3 at the workstation"},
    {"NoObjectName", [](Station&, RemoteRequest& r, const std::string&) { r.objectName.clear(); },
     "the object's name is empty"},
    {"FileInAFolder",
     [](Station&, RemoteRequest& r, const std::string&) { r.resultFile = "../cell.txt"; },
     "the result file must be named NAME.txt, without a folder, in letters of Windows-1251, not "
     "'../cell.txt'"},
    {"FileNotTxt", [](Station&, RemoteRequest& r, const std::string&) { r.resultFile = "cell"; },
     "the result file must be named NAME.txt, without a folder, in letters of Windows-1251, not "
     "'cell'"},
    {"FileNameOutsideWindows1251",
     [](Station&, RemoteRequest& r, const std::string&) { r.resultFile = "ячейка✓.txt"; },
     "the result file must be named NAME.txt, without a folder, in letters of Windows-1251, not "
     "'ячейка✓.txt'"},
    {"FileExists",
     [](Station&, RemoteRequest&, const std::string& dir) {
         // Only the -CLK file is there, not cell-00000001.txt: one file of the set is enough to
         // refuse the name.
         std::ofstream(dir + "/cell-CLK.txt") << "old";
     },
     "the result file cell.txt exists already"},
    {"FileOfAnotherChannel",
     [](Station& s, RemoteRequest&, const std::string& dir) {
         // Nothing is on disk, and number 00000004 is not the 00000001 a new start would use, so
         // the match has to come from the name before the number.
         s.programSet.programs[6].rawFileName = dir + "/cell-00000004.txt";
     },
     "the result file cell.txt is in use on channel 7"},
    {"ProgramDoesNotRead",
     [](Station&, RemoteRequest& r, const std::string&) { r.program = "1\r\n2\r\n"; },
     "the program li-ion-cc-cv-cycle.prg does not read as a program file (.prg)"},
    {"ProgramInvalid",
     [](Station&, RemoteRequest& r, const std::string&) {
         // Parsed, changed and encoded again, the program still reads as a .prg file, so the
         // refusal comes from the check of its values and not from reading it.
         TestProgram p = *parseProgramFile(decodeTextLines(r.program), TestProgram{});
         p.cyclesText = "0";
         r.program = encodeTextLines(programFileLines(p));
     },
     "the program of channel 3 cannot be started: Edit_ClkSt (cycles) is invalid"},
    {"NotAllowedHere", nullptr, "remote control is not allowed on this workstation"},
};

// gtest finds this by argument-dependent lookup and prints the case's name instead of the struct's
// bytes.
void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class RemoteStartRefusal : public ControlTest, public ::testing::WithParamInterface<RefusalCase> {};

// Each rule alone refuses, with its reason; a refused start leaves the channel, the editor and the
// selection as they were.
TEST_P(RemoteStartRefusal, TheOperatorsRulesDecide) {
    const RefusalCase& c = GetParam();
    RemoteRequest r = start(1, 3);
    if (c.arrange) c.arrange(station, r, dir());
    // Differs from the name in the request, so either branch below can tell whether the request's
    // program reached the channel. The copies are taken after arrange, so its own changes do not
    // count as the refused start's.
    station.programSet.programs[2].objectName = "before";
    const TestProgram before = station.programSet.programs[2];
    const int selected = station.programSet.selected;
    const TestProgram controls = station.editor.controls;

    const auto refusal = control::prepareRemoteStart(station, r, c.arrange != nullptr);
    // No refusal becomes an empty string, which matches the empty reason of the Allowed row.
    EXPECT_EQ(refusal.value_or(""), c.reason);
    if (refusal) {
        EXPECT_EQ(station.programSet.programs[2], before);
        EXPECT_EQ(station.programSet.selected, selected);
        EXPECT_EQ(station.editor.controls, controls);
        EXPECT_FALSE(station.channels[2].holdFinalise);
        EXPECT_EQ(station.requests.programRepeats, 0);
    } else {
        EXPECT_EQ(station.programSet.selected, 2);
        EXPECT_EQ(station.programSet.programs[2].objectName, "NMC 18650 #12");
        // The request's cell.txt becomes cell-00000001.txt in the settings directory: the number
        // goes in before the extension.
        EXPECT_EQ(station.programSet.programs[2].rawFileName, dir() + "/cell-00000001.txt");
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, RemoteStartRefusal, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A remote start sends the channel's program as the operator's "Пуск" does, tells the operator,
// and leaves the operator's one-shot "ЗМЗШ откл." for their own next start.
TEST_F(ControlTest, ARemoteStartIsTheOperatorsStart) {
    station.editor.protectionOff = true;
    const RemoteRequest r = start(1, 3);
    // Preparing is a step of the start and not only a check: it loads the request into the
    // channel. ASSERT ends the test here on a refusal, so an unprepared channel is never started.
    ASSERT_FALSE(control::prepareRemoteStart(station, r, true));
    control::startRemoteTest(station, r);
    EXPECT_EQ(station.requests.programRepeats, kProgramRepeats);
    // Protection is switched off in the editor, yet the flags sent stay 0 and the switch stays
    // set.
    EXPECT_EQ(station.requests.programFlags, 0);
    EXPECT_TRUE(station.editor.protectionOff);
    EXPECT_TRUE(exists("cell-00000001.txt"));
    EXPECT_EQ(messages(), std::vector<std::string>{"Испытание запущено удалённо: ivanova"});
}

// What the operator typed for the channel the editor shows survives a remote start on another.
TEST_F(ControlTest, TheOperatorsEditsOfAnotherChannelAreKept) {
    // The edit of channel 2 lives only in the controls. Preparing channel 3 moves the selection,
    // so the 77 must be stored in programs[1] before that or it would be lost.
    station.programSet.selected = 1;
    showProgram(station, 1);
    station.editor.controls.cyclesText = "77";
    const RemoteRequest r = start(1, 3);
    ASSERT_FALSE(control::prepareRemoteStart(station, r, true));
    EXPECT_EQ(station.programSet.programs[1].cyclesText, "77");
}

}  // namespace
}  // namespace vez::testing
