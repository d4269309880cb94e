#pragma once
// When the charts redraw. The raw-data chart redraws on request or, while its tab shows,
// once its hold-off (ChrtRwTmr, 100 ms ticks) has run out; the cycle chart reloads only
// marked groups, and a cycle change starts its 1 s refresh timer (ChrtCkTmr) unless it
// runs already.

#include "core/station.h"

namespace vez {

inline constexpr int kRawChartHoldOffTicks = 10;

class RawChartSchedule {
public:
    // ChrtRwTmr.
    void tick() {
        if (holdOff_ > 0) --holdOff_;
    }
    void drawn() { holdOff_ = kRawChartHoldOffTicks; }
    // The display refresh: redraw now? A request made while the tab is hidden is met by
    // the redraw that showing the tab brings.
    bool due(Station& station, bool showing);

private:
    int holdOff_ = 0;
};

class CycleChartSchedule {
public:
    // The display refresh: true when a cycle change since the last call asks for the refresh
    // timer and it is not `running`. A timer started afresh at every change would never
    // fire while the channels together change cycle more often than once a second.
    bool timerStart(const Station& station, bool running);

private:
    int timerStartsSeen_ = 0;
};

// A group's source or marker list changed: that group is read again.
void markCycleChartGroup(Station& station, int group);
// A quantity, an option or the point limit changed, or the tab is shown: every group.
void markEveryCycleChartGroup(Station& station);

}  // namespace vez
