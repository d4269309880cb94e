/*
 * Catches three periodic ticks up to a given clock value, running the earliest due one first and
 * rescheduling it after it has run.
 */
#include "link/link_timers.h"

#include <algorithm>

#include "link/poll_loop.h"
#include "link/timer_schedule.h"

namespace vez {

void LinkTimers::runUntil(std::int64_t nowMs, Station& station, ByteChannel& analyzer) {
    while (nextDue() <= nowMs) {
        const std::int64_t due = nextDue();
        // On equal due times the poll goes first, so a frame read now clears the quiet count
        // before the link test looks at it.
        if (nextPoll_ == due) {
            pollTick(station, analyzer, scanner_);
            rescheduleTick(nextPoll_, 10, nowMs);
        } else if (nextTest_ == due) {
            linkTestTick(station, analyzer);
            rescheduleTick(nextTest_, 100, nowMs);
        } else {
            reconnectTick(station, analyzer);
            rescheduleTick(nextReconnect_, 1000, nowMs);
        }
    }
}

std::int64_t LinkTimers::nextDue() const {
    return std::min({nextPoll_, nextTest_, nextReconnect_});
}

}  // namespace vez
