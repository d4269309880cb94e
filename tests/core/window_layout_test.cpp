/*
 * Checks how the window's size turns into positions and row counts: the program list grows in
 * whole rows with the height, and the design size gives fixed figures for the groups and charts.
 */
#include "core/window_layout.h"

#include <gtest/gtest.h>

namespace vez {
namespace {

TEST(WindowLayout, ProgramListShowsTenRowsAtDesignSizeAndOneMorePer22Pixels) {
    struct Case {
        int height;
        int rows;
    };
    // A row is added only once all its 22 pixels are there: 835 still gives 10 rows, 836 = 814 +
    // 22 gives 11. From 814 + 32 * 22 = 1518 the count stays at 42, even at 3000.
    for (const Case c : {Case{814, 10}, {835, 10}, {836, 11}, {857, 11}, {858, 12},
                         {814 + 31 * 22, 41}, {814 + 32 * 22, 42}, {3000, 42}}) {
        const WindowLayout l = windowLayout(c.height, kDesignWidth);
        EXPECT_EQ(kBaseProgramRows + l.extraProgramRows, c.rows) << c.height;
        EXPECT_EQ(l.stepListHeight, 22 * c.rows) << c.height;
    }
}

TEST(WindowLayout, DesignSizeFigures) {
    const WindowLayout l = windowLayout(kDesignHeight, kDesignWidth);
    EXPECT_EQ(l.panelTop, 661);
    EXPECT_EQ(l.pageHeight, 666);
    EXPECT_EQ(l.pageWidth, 1218);
    EXPECT_EQ(l.saveGroupTop, 530);
    EXPECT_EQ(l.limitsGroupTop, 487);
    EXPECT_EQ(l.finalGroupTop, 397);
    EXPECT_EQ(l.programGroupHeight, 270);
    EXPECT_EQ(l.programButtonsTop, 242);
    EXPECT_EQ(l.programLabelsTop, 245);
    EXPECT_EQ(l.rawChart.groupHeight, 590);
    EXPECT_EQ(l.rawChart.groupWidth, 942);
    EXPECT_EQ(l.rawChart.chartHeight, 574);
    EXPECT_EQ(l.rawChart.chartWidth, 937);
    EXPECT_EQ(l.rawChart.lowerGroupsTop, 589);
    EXPECT_EQ(l.cycleChart.groupWidth, 996);
    EXPECT_EQ(l.resultViewHeight, 608);
}

}  // namespace
}  // namespace vez
