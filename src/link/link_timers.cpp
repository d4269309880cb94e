#include "link/link_timers.h"

#include <algorithm>

#include "link/poll_loop.h"

namespace vez {
namespace {

// Like a window timer, one that fell far behind fires once, not once per missed period.
void reschedule(std::int64_t& next, std::int64_t interval, std::int64_t nowMs) {
    next = std::max(next + interval, nowMs);
}

}  // namespace

void LinkTimers::runUntil(std::int64_t nowMs, Station& station, ByteChannel& analyzer) {
    while (nextDue() <= nowMs) {
        const std::int64_t due = nextDue();
        if (nextPoll_ == due) {
            pollTick(station, analyzer, scanner_);
            reschedule(nextPoll_, 10, nowMs);
        } else if (nextTest_ == due) {
            linkTestTick(station, analyzer);
            reschedule(nextTest_, 100, nowMs);
        } else {
            reconnectTick(station, analyzer);
            reschedule(nextReconnect_, 1000, nowMs);
        }
    }
}

std::int64_t LinkTimers::nextDue() const {
    return std::min({nextPoll_, nextTest_, nextReconnect_});
}

}  // namespace vez
