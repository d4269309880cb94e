#pragma once
// vez_notify in the lab database: how far notify has followed vez.events, the conditions its
// rules keep, and the alerts it made with their deliveries. A look reads what is new and commits
// its alerts with the position that accounts for them in one transaction: a crash before the
// commit makes the same alerts again on the next look, after it none.

#include "alerts/follower.h"
#include "lab/pg.h"

namespace vez::alerts {

// How long a gap in the events' numbers is waited for before it is passed.
inline constexpr double kEventGapSeconds = 10;

struct FollowResult {
    int events = 0;     // read this look
    int items = 0;      // alert items made
    bool more = false;  // events remain beyond the budget
};

// One look in one transaction, reading at most `budget` events.
// With `cycles`, the running tests' cycle figures are read too (when a rule asks for them).
// `gap`: what the last looks saw of a gap in the events' numbers (follower.h).
FollowResult followOnce(lab::Pg& db, const Rules& rules, int budget, EventGap& gap,
                        bool cycles = false);

// Schema version 4 (vez_notify) or later is there; notify waits for the ingester to make it.
bool notifySchemaReady(lab::Pg& db);

}  // namespace vez::alerts
