#pragma once
// Drives the link timers from the wall clock for the command-line front end,
// until a deadline, Ctrl-C, or the caller's per-second check says stop.

#include <functional>

#include "core/station.h"
#include "platform/posix_tcp_channel.h"

namespace vez::ctl {

// Installs the Ctrl-C handler; later Ctrl-C presses end the loop gracefully.
void catchInterrupt();
bool interrupted();

// Runs for at most `seconds` (0 = without limit). `everySecond` runs once a second
// and returns false to end the loop. Messages the libraries queue go to stderr.
void runWallClock(Station& station, PosixTcpChannel& analyzer, double seconds,
                  const std::function<bool()>& everySecond);

}  // namespace vez::ctl
