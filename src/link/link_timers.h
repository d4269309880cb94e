#pragma once
// Runs the link's three timers (10 ms poll, 100 ms link test, 1 s reconnection) from
// a millisecond clock, for programs without a Qt event loop and for tests that drive
// simulated time.

#include <cstdint>

#include "core/byte_channel.h"
#include "core/station.h"
#include "link/frame_scan.h"

namespace vez {

class LinkTimers {
public:
    explicit LinkTimers(std::int64_t startMs)
        : nextPoll_(startMs), nextTest_(startMs + 100), nextReconnect_(startMs + 1000) {}

    // Runs every tick that has fallen due by nowMs, in time order.
    void runUntil(std::int64_t nowMs, Station& station, ByteChannel& analyzer);
    // When the next tick falls due.
    std::int64_t nextDue() const;

private:
    FrameScanner scanner_;
    std::int64_t nextPoll_, nextTest_, nextReconnect_;
};

}  // namespace vez
