/*
 * Tests which step types a step offers, since the last step of a group has no following row for a
 * pulse and gets a shorter list.
 */
#include "program/step_types.h"

#include <gtest/gtest.h>

namespace vez {
namespace {

TEST(StepTypes, LastStepOfEachGroupHasNoPulses) {
    struct Case {
        int step;
        int listSize;
        std::uint8_t codeAt13;
        std::string_view nameAt13;
    };
    // Without the pulses the recorder moves up from position 16 to 13 but keeps its code 16, so a
    // position means nothing without its step.
    for (const Case& c : {Case{43, 17, 13, "Импульс I"}, Case{44, 14, 16, "Самописец U"},
                          Case{2, 14, 16, "Самописец U"}, Case{47, 14, 16, "Самописец U"},
                          Case{0, 17, 13, "Импульс I"}}) {
        SCOPED_TRACE(c.step);
        EXPECT_EQ(typeListSize(c.step), c.listSize);
        EXPECT_EQ(stepTypeCode(c.step, 13), c.codeAt13);
        EXPECT_EQ(stepTypeName(c.step, 13), c.nameAt13);
    }
}

TEST(StepTypes, PositionsOutsideTheListAreNoStep) {
    EXPECT_EQ(stepTypeCode(0, 16), 16);
    // The short list has 14 entries, 0 to 13, so 14 is the first position past it.
    EXPECT_EQ(stepTypeCode(44, 14), 0);
    EXPECT_FALSE(isKnownTypeIndex(44, 14));
    EXPECT_FALSE(isKnownTypeIndex(0, -1));
    EXPECT_EQ(stepTypeName(0, 0), "Нет");
}

}  // namespace
}  // namespace vez
