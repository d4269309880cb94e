/*
 * Tests the one-line description of a step. The line starts with the step number, index plus one
 * padded to two characters, and repeats the typed values with their units instead of converted
 * numbers. Two things come from outside the step: the -dU threshold from the program's own fields,
 * and the second half of a pulse from the step after it.
 */
#include "program/step_text.h"

#include <gtest/gtest.h>

#include "program_test_util.h"

namespace vez {
namespace {

using test::makeStep;

struct Case {
    int stepIndex;
    ProgramStep step;
    ProgramStep next;
    std::string text;
};

// Works on its own copy, so it can wrap makeStep inside the table.
ProgramStep withOptions(ProgramStep st, bool minusDu, int esrPeriod, int esrDuration) {
    st.minusDu = minusDu;
    st.esrPeriod = esrPeriod;
    st.esrDuration = esrDuration;
    return st;
}

TEST(StepText, EveryTypeComposesItsLine) {
    // An empty end voltage changes the wording from "до ... или" to "в течение". Position 13 is a
    // pulse at index 19 but a recorder at index 47, whose list is the short one. Type 0 gives no
    // text.
    const Case cases[] = {
        {13,
         makeStep(1, "1", 0, "4.2", 0, "10", 2),
         {},
         "14 Заряд CC 1А до 4.2В или 10ч. ESR: Не измер."},
        {14,
         withOptions(makeStep(1, "500", 1, "", 0, "2", 2), true, 6, 5),
         {},
         "15 Заряд CC 500мА в течение 2ч или -dU 5мВ. Период ESR: 1мин. Длительность ESR: 1с."},
        {11, makeStep(8, "30", 1), {}, "12 Релаксация в течение 30мин."},
        {19, makeStep(13, "1", 0, "0.01", 0, "0", 0), makeStep(0, "0.02", 0, "2.5", 0, "1", 2),
         "20 Импульс I 1А на 0.01с и 0А на 0.02с до 2.5В или 1ч."},
        {0, makeStep(3, "1.50", 0, "50", 1, "1", 2), {}, " 1 Дозаряд CV 1.50В до 50мА или 1ч."},
        {1,
         makeStep(6, "10", 1, "1", 0, "3", 3),
         {},
         " 2 Разряд CR 10кОм до 1В или 3сут. ESR: Не измер."},
        {4, makeStep(9, "10", 1, "3", 0, "4.2", 0), {}, " 5 Развертка U 10мВ/с от 3В до 4.2В."},
        {5,
         withOptions(makeStep(12, "5", 0, "1", 1, "2", 1), false, 1, 7),
         {},
         " 6 Развертка R 5мОм/с от 1кОм до 2кОм. Период ESR: 1с. Длительность ESR: 200мс."},
        {47, makeStep(13, "", 0, "", 0, "60", 1), {}, "48 Самописец U в течение 60мин."},
        {8, makeStep(0, "1", 0), {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TestProgram program;
        program.duText = "5";
        program.duUnit = 1;
        program.steps[c.stepIndex] = c.step;
        // Index 47 is the last step and has no row after it to fill.
        if (c.stepIndex + 1 < kSteps) program.steps[c.stepIndex + 1] = c.next;
        EXPECT_EQ(describeStep(program, c.stepIndex), c.text);
    }
}

TEST(StepText, PulseSecondRowHasNoText) {
    TestProgram program;
    program.steps[3] = makeStep(13, "1", 0, "1", 0, "0.5", 0);
    // A complete charge step by itself; its text is empty only because the pulse before it owns
    // the row.
    program.steps[4] = makeStep(1, "1", 0, "", 0, "1", 2);
    EXPECT_EQ(describeStep(program, 4), "");
    EXPECT_FALSE(describeStep(program, 3).empty());
}

}  // namespace
}  // namespace vez
