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

TEST(CycleChartSchedule, ACycleChangeStartsTheRefreshTimerOnlyWhileItIsIdle) {
    Station s;
    CycleChartSchedule schedule;
    // Refresh after refresh: the cycle changes seen before it, whether the timer runs, and
    // whether it is to be started.
    const struct {
        int changes;
        bool running;
        bool start;
    } refreshes[] = {
        {0, false, false},  // nothing changed
        {2, false, true},   // two changes since the last refresh: one start
        {0, true, false},
        {1, true, false},   // changes more often than the timer's second leave it running
        {1, true, false},
        {0, false, false},  // the change met by the tick that stopped the timer
        {1, false, true},
    };
    for (const auto& r : refreshes) {
        s.views.cycleChartTimerStarts += r.changes;
        EXPECT_EQ(schedule.timerStart(s, r.running), r.start)
            << r.changes << " changes, running " << r.running;
    }
}

TEST(CycleChartSchedule, MarksOneGroupOrEvery) {
    Station s;
    markCycleChartGroup(s, 3);
    EXPECT_TRUE(s.views.cycleChartReload[3]);
    EXPECT_FALSE(s.views.cycleChartReload[2]);
    markEveryCycleChartGroup(s);
    EXPECT_TRUE(s.views.cycleChartReload[15]);
}

}  // namespace
}  // namespace vez::testing
