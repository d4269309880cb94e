/*
 * Tests how the header fields of a program become link requests and field marks, and how channels
 * form groups that decide on editing. A fixture test starts from an idle station and a startable
 * form, spoils or fills some fields, and calls prepareProgramHeader for channel index 0; numbers
 * then show up in station.requests and verdicts in marks. Tests that change masters call
 * computeGroups before they read groupSize or groupIdle, because those are stored results.
 */
#include <gtest/gtest.h>

#include "program/groups.h"
#include "program/program_prepare.h"
#include "program_test_util.h"

namespace vez {
namespace {

using test::makeIdle;

class Header : public ::testing::Test {
protected:
    void SetUp() override {
        makeIdle(station);
        station.editor.controls = test::startableProgram();
        station.programSet.programs[0].rawFileName = "/data/cell";
    }
    bool prepare() { return prepareProgramHeader(station, 0, marks); }
    Station station;
    HeaderMarks marks;
    // Bound once to the controls inside station, so it is declared after station. SetUp assigns
    // new contents to that same object, which keeps the reference good.
    TestProgram& form = station.editor.controls;
};

// Units and signs are settled on the way: 500 at unit 1 becomes 0.5, and the discharge limit -2
// and the threshold -5 mV arrive as 2 and 0.005. The lower voltage limit keeps its minus.
TEST_F(Header, ValidFieldsGoToTheRequests) {
    form.cyclesText = "9999998";
    form.uMinText = "-1";
    form.iChMaxText = "500";
    form.iChMaxUnit = 1;
    form.iDchMaxText = "-2";
    form.duText = "-5";
    form.dataPeriod = 9;
    ASSERT_TRUE(prepare());
    const LinkRequests& rq = station.requests;
    EXPECT_EQ(rq.cycles[0], 9999998);
    EXPECT_DOUBLE_EQ(rq.voltageMin, -1);
    EXPECT_EQ(rq.voltageMax, notSet);
    EXPECT_DOUBLE_EQ(rq.chargeCurrentMax, 0.5);
    EXPECT_DOUBLE_EQ(rq.dischargeCurrentMax, 2);
    EXPECT_DOUBLE_EQ(rq.voltageStep, 0.005);
    EXPECT_EQ(rq.dataPeriodCode, 9);
    EXPECT_EQ(marks.cycles, FieldMark::Window);
    EXPECT_EQ(marks.uMin, FieldMark::Optional);
    EXPECT_EQ(marks.uMax, FieldMark::Optional);
    EXPECT_EQ(marks.du, FieldMark::Optional);
}

TEST_F(Header, EachBadFieldBlocksTheStart) {
    struct Case {
        const char* name;
        void (*spoil)(TestProgram&, Station&);
    };
    // 9999998 cycles pass in the test above, 9999999 must not. The unit gap case keeps a harmless
    // current of 1, so that unit position 3 alone is what fails.
    const Case cases[] = {
        {"cycles 0", [](TestProgram& p, Station&) { p.cyclesText = "0"; }},
        {"cycles too many", [](TestProgram& p, Station&) { p.cyclesText = "9999999"; }},
        {"cycles empty", [](TestProgram& p, Station&) { p.cyclesText = ""; }},
        {"U max 5 V", [](TestProgram& p, Station&) { p.uMaxText = "5"; }},
        {"ICH negative", [](TestProgram& p, Station&) { p.iChMaxText = "-1"; }},
        {"IDCH 3 A", [](TestProgram& p, Station&) { p.iDchMaxText = "3"; }},
        {"IDCH unit gap", [](TestProgram& p, Station&) { p.iDchMaxText = "1", p.iDchMaxUnit = 3; }},
        {"dU empty", [](TestProgram& p, Station&) { p.duText = ""; }},
        {"dU 1 mV", [](TestProgram& p, Station&) { p.duText = "1"; }},
        {"dU 2 V", [](TestProgram& p, Station&) { p.duText = "2", p.duUnit = 0; }},
        {"no object", [](TestProgram& p, Station&) { p.objectName = ""; }},
        {"no RAW file",
         [](TestProgram&, Station& s) { s.programSet.programs[0].rawFileName = ""; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Restores the form, the RAW file name, the link and the modes; otherwise the first
        // spoiled field would make the later cases fail too. Anything else a case changes would
        // carry over.
        SetUp();
        c.spoil(form, station);
        EXPECT_FALSE(prepare());
    }
}

TEST_F(Header, EmptyThresholdIsNotSetButInvalid) {
    form.duText = "";
    EXPECT_FALSE(prepare());
    // An empty upper voltage limit also gives notSet, but there the program may still start.
    EXPECT_EQ(station.requests.voltageStep, notSet);
    EXPECT_EQ(marks.du, FieldMark::Invalid);
}

TEST_F(Header, LimitCurrentsScaleWithTheGroup) {
    form.iChMaxText = "4";
    EXPECT_FALSE(prepare());
    // Index 1 joins the group of index 0, so 4 A is spread over two channels and passes. The
    // mask's top bit is channel index 0, hence the slave clears bit 6.
    station.programSet.programs[1].master = false;
    computeGroups(station);
    EXPECT_TRUE(prepare());
    EXPECT_EQ(station.requests.schemeMask, 0b10111111);
}

TEST_F(Header, NotEvaluatedWhileEditingIsLocked) {
    form.cyclesText = "x";
    station.channels[0].mode = 3;
    EXPECT_FALSE(prepare());
    EXPECT_EQ(marks.cycles, FieldMark::Window);
}

TEST(Groups, MastersCollectTheSlavesAfterThem) {
    Station station;
    makeIdle(station);
    for (int c : {1, 2, 5, 7}) station.programSet.programs[c].master = false;
    station.channels[2].mode = 4;
    computeGroups(station);
    // A channel counts itself and the slaves directly after it: index 0 gets 3, and slave 1 still
    // gets 2. Index 2 is busy, which makes groupIdle false for 0, 1 and 2.
    EXPECT_EQ(station.programSet.groupSize, (std::array<int, 8>{3, 2, 1, 1, 2, 1, 2, 1}));
    EXPECT_EQ(station.programSet.groupIdle,
              (std::array<bool, 8>{false, false, true, true, true, true, true, true}));
    station.programSet.programs[0].master = false;  // channel 1 leads whatever it says
    EXPECT_EQ(schemeMask(station.programSet), 0b10011010);
}

TEST(Groups, EditingNeedsLinkIdleMasterIdleGroupAndEmptyMemory) {
    struct Case {
        const char* name;
        void (*change)(Station&);
        bool allowed;
    };
    const Case cases[] = {
        {"all well", [](Station&) {}, true},
        {"link down", [](Station& s) { s.device.linkUp = false; }, false},
        {"running", [](Station& s) { s.channels[3].mode = 2; }, false},
        {"slave", [](Station& s) { s.programSet.programs[3].master = false; }, false},
        {"slave running",
         [](Station& s) {
             // Index 3 itself stays idle here; the running slave behind it is what forbids
             // editing.
             s.programSet.programs[4].master = false;
             s.channels[4].mode = 2;
         },
         false},
        {"records waiting", [](Station& s) { s.device.recordsWaiting = 1; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Station station;
        makeIdle(station);
        c.change(station);
        computeGroups(station);
        EXPECT_EQ(editingAllowed(station, 3), c.allowed);
    }
}

}  // namespace
}  // namespace vez
