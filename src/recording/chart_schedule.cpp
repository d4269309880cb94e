#include "recording/chart_schedule.h"

#include <utility>

namespace vez {

bool RawChartSchedule::due(Station& station, bool showing) {
    const bool requested = std::exchange(station.views.rawChartRebuild, false);
    return showing && (requested || holdOff_ == 0);
}

bool CycleChartSchedule::timerRestart(const Station& station) {
    const int starts = station.views.cycleChartTimerStarts;
    if (starts == timerStartsSeen_) return false;
    timerStartsSeen_ = starts;
    return true;
}

void markCycleChartGroup(Station& station, int group) {
    station.views.cycleChartReload[static_cast<std::size_t>(group)] = true;
}

void markEveryCycleChartGroup(Station& station) { station.views.cycleChartReload.fill(true); }

}  // namespace vez
