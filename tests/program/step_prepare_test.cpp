/*
 * Tests how the typed texts and unit positions of a step become device parameters, field marks and
 * the look of its row. The table-driven part feeds single steps through evaluate() and compares
 * the type code with p1 to p3; the later tests look at marks, option lists and pulses, which take
 * two rows. Evaluation works per channel, so the group size changes both the limits and the
 * converted values. It can also write to the program it is given, so the tests build a new one for
 * each case.
 */
#include "program/step_prepare.h"

#include <gtest/gtest.h>

#include "program/step_types.h"
#include "program_test_util.h"

namespace vez {
namespace {

using test::evaluate;
using test::makeStep;

// Positions in the type list, starting at 1 because 0 means no step. PlsI holds only for steps
// with the long list; in the short one position 13 is another type.
enum T { ChCC = 1, ChCP, TopCV, DchCC, DchCP, DchCR, FinCV, Rest, SwU, SwI, SwP, SwR, PlsI };
// Unit positions by quantity, for readability of the table.
enum { A = 0, mA = 1, uA = 2, V = 0, mV = 1, Ohm = 0, s = 0, min = 1, h = 2, day = 3 };

// valid is the verdict on the whole step, p1 to p3 what the device step must hold. In the table a
// refused field leaves 0 in its parameter, while good fields beside it are still converted: 6 A
// for two channels gives 0, 4.2 and 36000.
struct Case {
    const char* name;
    ProgramStep step;
    int groupSize;
    bool valid;
    double p1, p2, p3;
};

// GoogleTest finds this by argument lookup, so it has to stay in the namespace of Case. Without it
// a failing case would be printed as raw bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class StepCase : public ::testing::TestWithParam<Case> {};

TEST_P(StepCase, ValidatesAndConverts) {
    const Case& c = GetParam();
    TestProgram program;
    // The same index 4 is used to store, evaluate and look up the type, because the type list
    // depends on the step's place. The type code is expected for refused steps too.
    program.steps[4] = c.step;
    const auto e = evaluate(program, 4, c.groupSize);
    EXPECT_EQ(e.ok, c.valid);
    EXPECT_EQ(e.out.typeCode, stepTypeCode(4, c.step.typeIndex));
    EXPECT_DOUBLE_EQ(e.out.p1, c.p1);
    EXPECT_DOUBLE_EQ(e.out.p2, c.p2);
    EXPECT_DOUBLE_EQ(e.out.p3, c.p3);
}

// Currents and powers are divided by the group size, so 4 A for two channels is 2 each;
// resistances are multiplied, so 0.8 ohm becomes 1.6 and passes the limit of 1 ohm that stops it
// for a single channel. Discharge currents and powers come out negative whichever sign was typed.
// A sweep's third parameter is its duration: from 3 V to 4.2 V at 10 mV/s takes 1.2 / 0.01 = 120
// s. A rest puts its only field into p3: 325 days are 325 * 86400 = 28080000 s.
const Case kCases[] = {
    {"ChargeTwoChannels4A", makeStep(ChCC, "4", A, "4.2", V, "10", h), 2, true, 2, 4.2, 36000},
    {"ChargeTwoChannels6A", makeStep(ChCC, "6", A, "4.2", V, "10", h), 2, false, 0, 4.2, 36000},
    {"ChargeNegativeCurrent", makeStep(ChCC, "-0.5", A, "", V, "1", h), 1, false, 0, notSet, 3600},
    {"ChargeEmptyEndVoltage", makeStep(ChCC, "500", mA, "", V, "2", h), 1, true, 0.5, notSet, 7200},
    {"ChargeEmptyUnitPosition", makeStep(ChCC, "1", 3, "4.2", V, "1", h), 1, false, 0, 4.2, 3600},
    {"ChargeUnitOutOfList", makeStep(ChCC, "1", 9, "4.2", V, "1", h), 1, false, 0, 4.2, 3600},
    {"ChargeVoltageUnitGap", makeStep(ChCC, "1", A, "4.2", 2, "1", h), 1, false, 1, 0, 3600},
    {"ChargeUnreadable", makeStep(ChCC, "1.2.3", A, "4.2", V, "1", h), 1, false, 0, 4.2, 3600},
    {"ChargeMicroampsTooLow", makeStep(ChCC, "2", uA, "", V, "1", h), 1, false, 0, notSet, 3600},
    {"ChargePower", makeStep(ChCP, "10", 0, "4.2", V, "1", h), 2, true, 5, 4.2, 3600},
    {"TopUpEndCurrentPerChannel", makeStep(TopCV, "4.2", V, "50", mA, "2", h), 2, true, 4.2, 0.025,
     7200},
    {"DischargeNegativeCurrent", makeStep(DchCC, "-0.5", A, "3", V, "1", h), 1, true, -0.5, 3,
     3600},
    {"DischargeTwoChannels", makeStep(DchCC, "0.5", A, "-1", V, "1", h), 2, true, -0.25, -1, 3600},
    {"DischargePowerMagnitude", makeStep(DchCP, "-2", 0, "", V, "30", min), 1, true, -2, notSet,
     1800},
    {"ResistanceBelowOneOhmInPair", makeStep(DchCR, "0.8", Ohm, "1", V, "1", h), 2, true, 1.6, 1,
     3600},
    {"ResistanceBelowOneOhmAlone", makeStep(DchCR, "0.8", Ohm, "1", V, "1", h), 1, false, 0, 1,
     3600},
    {"ResistanceNeedsEndVoltage", makeStep(DchCR, "10", Ohm, "", V, "1", h), 1, false, 10, 0, 3600},
    {"FinalDischargeEndCurrent", makeStep(FinCV, "1", V, "100", mA, "1", h), 1, true, 1, -0.1,
     3600},
    {"RestTooShort", makeStep(Rest, "0.1", s), 1, false, 0, 0, 0},
    {"RestShortest", makeStep(Rest, "0.2", s), 1, true, 0, 0, 0.2},
    {"Rest325Days", makeStep(Rest, "325", day), 1, true, 0, 0, 28080000},
    {"Rest326Days", makeStep(Rest, "326", day), 1, false, 0, 0, 0},
    {"SweepU10mVps", makeStep(SwU, "10", 1, "3", V, "4.2", V), 1, true, 3, 4.2, 120},
    {"SweepUZeroRate", makeStep(SwU, "0", 1, "3", V, "4.2", V), 1, false, 3, 4.2, 0},
    {"SweepUNegativeRate", makeStep(SwU, "-10", 1, "3", V, "4.2", V), 1, false, 3, 4.2, 0},
    {"SweepITwoChannels", makeStep(SwI, "10", 1, "0", A, "1", A), 2, true, 0, 0.5, 100},
    {"SweepPOutOfRange", makeStep(SwP, "1", 0, "0", 0, "12", 0), 1, false, 0, 0, 0},
    {"SweepRFine", makeStep(SwR, "1", 1, "10", Ohm, "20", Ohm), 1, true, -10, -20, 10},
    {"SweepRTwoChannels", makeStep(SwR, "1", 1, "10", Ohm, "20", Ohm), 2, true, -20, -40, 10},
    {"SweepRTooCoarse", makeStep(SwR, "1", 1, "1", Ohm, "1", 1), 1, false, -1, 0, 999},
    {"SweepRRateGap", makeStep(SwR, "1", 3, "10", Ohm, "20", Ohm), 1, false, -10, -20, 0},
    {"SweepRTooFast", makeStep(SwR, "1", 2, "10", Ohm, "20", Ohm), 1, false, -10, -20, 0},
};

// The case names become part of the test names, so they must be unique and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Steps, StepCase, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(StepPrepare, MarksFollowValidityWithTheYellowExceptions) {
    struct Case {
        ProgramStep step;
        FieldMark m1, m2, m3;
    };
    using M = FieldMark;
    // Optional does not just mean empty: the filled voltage of TopCV and the filled start of a
    // sweep get it as well. A bad value still wins over it, as the 9 V of FinCV shows.
    for (const Case& c : {
             Case{makeStep(ChCC, "1", A, "", V, "1", h), M::Window, M::Optional, M::Window},
             Case{makeStep(ChCC, "x", A, "4.2", V, "", h), M::Invalid, M::Window, M::Invalid},
             Case{makeStep(TopCV, "4.2", V, "", A, "1", h), M::Optional, M::Optional, M::Window},
             Case{makeStep(FinCV, "9", V, "1", A, "1", h), M::Invalid, M::Window, M::Window},
             Case{makeStep(SwU, "1", 0, "3", V, "4", V), M::Window, M::Optional, M::Window},
         }) {
        TestProgram program;
        program.steps[0] = c.step;
        const auto e = evaluate(program, 0);
        EXPECT_EQ(e.rows[0].fields[0].mark, c.m1);
        EXPECT_EQ(e.rows[0].fields[1].mark, c.m2);
        EXPECT_EQ(e.rows[0].fields[2].mark, c.m3);
    }
}

TEST(StepPrepare, RowShowsTheTypesLabelsUnitsAndOptions) {
    TestProgram program;
    program.steps[0] = makeStep(ChCC, "1", A, "4.2", V, "1", h);
    program.steps[0].minusDu = true;
    program.steps[0].esrPeriod = 6;
    program.steps[1] = makeStep(SwU, "1", 0, "3", V, "4", V);
    program.steps[1].minusDu = true;  // hidden box: ignored
    program.steps[2] = makeStep(Rest, "1", h);

    auto e = evaluate(program, 0);
    // Refers into e, so the checks on this row must come before e is assigned again below.
    const StepRowView& charge = e.rows[0];
    EXPECT_EQ(charge.labels, (std::array<std::string_view, 4>{"", "до", "или", "или"}));
    EXPECT_EQ(charge.fields[0].units, (std::array<std::string_view, 4>{"А", "мА", "мкА", ""}));
    EXPECT_TRUE(charge.minusDuVisible && charge.esrVisible && charge.esrDurationVisible);
    EXPECT_FALSE(charge.currentRangeVisible);
    EXPECT_TRUE(e.out.minusDu);
    EXPECT_EQ(e.out.esrPeriodCode, 6);
    // Duration codes run down from 15 as the list position goes up, so the untouched position 0
    // gives 15. The period code is the position itself.
    EXPECT_EQ(e.out.esrDurationCode, 15);

    e = evaluate(program, 1);
    EXPECT_TRUE(e.rows[1].currentRangeVisible);
    EXPECT_EQ(e.rows[1].currentRangeMark, FieldMark::Optional);
    // The flag was set in the program, yet it must not reach the device step while its box is
    // hidden.
    EXPECT_FALSE(e.rows[1].esrVisible || e.rows[1].minusDuVisible || e.out.minusDu);
    EXPECT_EQ(e.rows[1].fields[0].units[3], "нВ/с");

    e = evaluate(program, 2);
    EXPECT_TRUE(e.rows[2].fields[0].visible);
    EXPECT_FALSE(e.rows[2].fields[1].visible || e.rows[2].fields[2].visible);
    // Index 2 is the last step of its group and gets the short list of 14 types, without pulses.
    EXPECT_EQ(e.rows[2].typeItems, 14);
}

TEST(StepPrepare, EsrDurationListShrinksWithGroupAndOption) {
    struct Case {
        int groupSize;
        bool option;
        int items;
    };
    // Two channels cut the list to 8 entries, and one channel without the option to 13; only one
    // channel with the option is offered all 16.
    for (const Case& c : {Case{2, true, 8}, Case{1, false, 13}, Case{1, true, 16}}) {
        TestProgram program;
        program.steps[0] = makeStep(DchCC, "1", A, "", V, "1", h);
        program.steps[0].esrPeriod = 1;
        program.steps[0].esrDuration = 15;  // "1000Гц"
        const auto e = evaluate(program, 0, c.groupSize, c.option);
        EXPECT_EQ(e.rows[0].esrDurationItems, c.items);
        // The chosen entry stays where it can, else moves to the last one offered.
        EXPECT_EQ(program.steps[0].esrDuration, c.items - 1);
        // The code is 15 minus the position, and the position is items - 1: with 8 entries,
        // position 7 gives code 8.
        EXPECT_EQ(e.out.esrDurationCode, 16 - c.items);
    }
}

TEST(StepPrepare, PulseSpansTwoRows) {
    TestProgram program;
    program.steps[43] = makeStep(PlsI, "2", A, "1", s, "100", mA);
    program.steps[44] = makeStep(16, "9", s, "3", V, "2", h);  // its own type is ignored
    DeviceStep second;
    // Shared by both calls below, because evaluating a pulse also fills in the row after it.
    StepRows rows;
    std::uint8_t reg = 0;
    const StepContext ctx{1, true, true, &reg};
    DeviceStep pulse;
    EXPECT_TRUE(evaluateStep(program, 43, ctx, pulse, rows));
    EXPECT_TRUE(evaluateStep(program, 44, ctx, second, rows));
    EXPECT_EQ(pulse.typeCode, 13);
    // The parameters do not follow the order of the fields. Both pulse currents come first, so the
    // third field, 100 mA, goes to p2 and the duration from the second field to p3. The next row
    // supplies p4 to p6: the second duration, the end voltage and the total time.
    EXPECT_DOUBLE_EQ(pulse.p1, 2);
    EXPECT_DOUBLE_EQ(pulse.p2, 0.1);
    EXPECT_DOUBLE_EQ(pulse.p3, 1);
    EXPECT_DOUBLE_EQ(pulse.p4, 9);
    EXPECT_DOUBLE_EQ(pulse.p5, 3);
    EXPECT_DOUBLE_EQ(pulse.p6, 7200);
    // The second row is valid but empty for the device, since its values already travel with the
    // pulse.
    EXPECT_EQ(second.typeCode, 0);
    EXPECT_TRUE(second.text.empty());
    EXPECT_FALSE(rows[44].typeVisible);
    EXPECT_EQ(rows[44].labels, (std::array<std::string_view, 4>{"на", "до", "или", ""}));

    program.steps[44].value1Text = "0.1";  // second duration too short
    // Only the first row is evaluated again, yet the error is marked in the second, where the bad
    // text stands.
    EXPECT_FALSE(evaluateStep(program, 43, ctx, pulse, rows));
    EXPECT_EQ(rows[44].fields[0].mark, FieldMark::Invalid);
}

TEST(StepPrepare, PulseRunsPairUpFromTheirStart) {
    TestProgram program;
    // A pulse owns its row and the next, so 4 pairs with 5 and 6 with 7. Index 5 is set to the
    // same type, but it is already taken and starts nothing.
    for (int k = 4; k < 7; ++k) program.steps[k] = makeStep(PlsI, "1", A, "1", s, "1", A);
    program.steps[7] = makeStep(8, "1", h);
    StepRows rows;
    std::uint8_t reg = 0;
    const StepContext ctx{1, true, true, &reg};
    DeviceStep out;
    // The results are not checked, as this test is only about which rows show a type.
    for (int k = 4; k < 8; ++k) evaluateStep(program, k, ctx, out, rows);
    EXPECT_TRUE(rows[4].typeVisible);
    EXPECT_FALSE(rows[5].typeVisible);
    EXPECT_TRUE(rows[6].typeVisible);
    EXPECT_FALSE(rows[7].typeVisible);  // the third pulse takes the rest's row
}

TEST(StepPrepare, IndexesOutsideTheirListsMakeTheStepInvalid) {
    TestProgram program;
    program.steps[44].typeIndex = 14;  // the short list ends at 13
    program.steps[0] = makeStep(SwU, "1", 0, "3", V, "4", V);
    program.steps[0].currentRange = 8;
    program.steps[1] = makeStep(DchCC, "1", A, "", V, "1", h);
    program.steps[1].esrPeriod = 16;
    // Each step has one list position past its end: the type, the current range or the ESR period.
    // They are evaluated one by one, so each must fail by itself.
    for (int s : {44, 0, 1}) {
        const auto e = evaluate(program, s);
        EXPECT_FALSE(e.ok) << s;
    }
    EXPECT_EQ(evaluate(program, 44).out.typeCode, 0);
    EXPECT_EQ(evaluate(program, 0).rows[0].currentRangeMark, FieldMark::Invalid);
}

TEST(StepPrepare, ResolutionCheckSetsTheRangeRegister) {
    TestProgram program;
    program.steps[0] = makeStep(SwR, "1", 1, "100", Ohm, "200", Ohm);
    const auto e = evaluate(program, 0);
    EXPECT_TRUE(e.ok);
    // Of the two ends, 100 ohm draws the larger current, 0.05 against 0.025 at 200 ohm, and the
    // range has to carry it.
    EXPECT_EQ(e.rangeRegister, 2);  // 5 V / 100 ohm = 0.05: range 2
}

}  // namespace
}  // namespace vez
