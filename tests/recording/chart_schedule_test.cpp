#include "recording/chart_schedule.h"

#include <gtest/gtest.h>

namespace vez::testing {
namespace {

TEST(RawChartSchedule, RedrawsAboutOnceASecondWhileShownAndAtOnceOnRequest) {
    Station s;
    RawChartSchedule schedule;
    EXPECT_TRUE(schedule.due(s, true)) << "nothing drawn yet";
    schedule.drawn();
    for (int tick = 0; tick < 9; ++tick) {
        schedule.tick();
        EXPECT_FALSE(schedule.due(s, true)) << tick;
    }
    schedule.tick();
    EXPECT_FALSE(schedule.due(s, false)) << "hidden";
    EXPECT_TRUE(schedule.due(s, true));
    schedule.drawn();
    s.views.rawChartRebuild = true;
    EXPECT_FALSE(schedule.due(s, false));
    EXPECT_FALSE(s.views.rawChartRebuild) << "met by the redraw that showing the tab brings";
    s.views.rawChartRebuild = true;
    EXPECT_TRUE(schedule.due(s, true));
}

TEST(CycleChartSchedule, EachCycleChangeRestartsTheRefreshTimerOnce) {
    Station s;
    CycleChartSchedule schedule;
    EXPECT_FALSE(schedule.timerRestart(s));
    s.views.cycleChartTimerStarts = 2;
    EXPECT_TRUE(schedule.timerRestart(s));
    EXPECT_FALSE(schedule.timerRestart(s));
    markCycleChartGroup(s, 3);
    EXPECT_TRUE(s.views.cycleChartReload[3]);
    EXPECT_FALSE(s.views.cycleChartReload[2]);
    markEveryCycleChartGroup(s);
    EXPECT_TRUE(s.views.cycleChartReload[15]);
}

}  // namespace
}  // namespace vez::testing
