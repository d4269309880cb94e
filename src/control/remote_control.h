#pragma once
// The workstation's side of remote control, at its once-a-second tick (the window's and
// `vezctl record`'s alike): the requests in the inbox decided by the workstation's own rules,
// each at most once across kills of any process. A start's id is journaled as accepted before
// anything of it reaches the analyzer, and its outcome once the analyzer shows whether it took
// the program: a start found accepted after a restart is never sent again, only watched. One
// start is in the air at a time (the analyzer takes the selected channel's program); a stop is
// always obeyed.

#include <optional>
#include <string>
#include <vector>

#include "control/request_journal.h"
#include "core/station.h"

namespace vez::control {

// Ticks with the channel idle and no program packet left to send before a start counts as not
// taken by the analyzer.
inline constexpr int kStartConfirmTicks = 3;
// Ticks a start waits for the analyzer's memory to empty before it is refused: with tests
// running, records wait there for a moment at every stored point.
inline constexpr int kRecordsWaitTicks = 10;

struct RemoteControl {
    bool allowed = false;  // off until the workstation allows it
    bool loaded = false;   // the journal read
    std::map<long long, RequestRecord> journal;
    struct Pending {
        long long id = 0;
        int channel = 0;  // 1..8
        int quietTicks = 0;
    };
    std::vector<Pending> pending;     // accepted starts without an outcome
    std::map<long long, int> waited;  // ticks a start has waited for records to be taken
};

struct RemoteOutcome {
    long long id = 0;
    JournalStep step = JournalStep::Done;
    std::string detail;
};

// One tick: the outcomes journaled in it (for a log). Nothing without a settings directory.
std::vector<RemoteOutcome> remoteControlTick(Station& station, RemoteControl& control);

}  // namespace vez::control
