/*
 * Decides when the charts redraw by consuming requests and counters kept in station.views, and
 * marks cycle-chart groups for reloading.
 */
#include "recording/chart_schedule.h"

#include <utility>

namespace vez {

bool RawChartSchedule::due(Station& station, bool showing) {
    const bool requested = std::exchange(station.views.rawChartRebuild, false);
    return showing && (requested || holdOff_ == 0);
}

bool CycleChartSchedule::timerStart(const Station& station, bool running) {
    // The count is taken as seen even while the timer runs, so those changes cause no later start.
    const int starts = std::exchange(timerStartsSeen_, station.views.cycleChartTimerStarts);
    return starts != timerStartsSeen_ && !running;
}

void markCycleChartGroup(Station& station, int group) {
    station.views.cycleChartReload[static_cast<std::size_t>(group)] = true;
}

void markEveryCycleChartGroup(Station& station) { station.views.cycleChartReload.fill(true); }

}  // namespace vez
