#pragma once
// Drives the link timers from the wall clock for the command-line front end.

#include <cstdint>
#include <functional>

#include "core/station.h"
#include "platform/posix_tcp_channel.h"

namespace vez::ctl {

// Installs the Ctrl-C (and SIGTERM) handler; interruptCount() says how often it came.
void catchInterrupt();
int interruptCount();

// Writes the messages the libraries queued to stderr, oldest first.
void printMessages(Station& station);

// Milliseconds of a monotonic clock.
std::int64_t wallClockMs();

// Timers that run beside the link's on the same clock: all that have fallen due by a time,
// and when the next falls due.
struct MoreTimers {
    std::function<void(std::int64_t nowMs)> runUntil;
    std::function<std::int64_t()> nextDue;
};

// Runs the link (and `more`) until `done` holds (checked before every wait) or `limitMs`
// has passed (0 = no limit); `everySecond` runs once a second; queued messages are printed.
// False when the time ran out.
bool runLinkUntil(Station& station, PosixTcpChannel& analyzer, std::int64_t limitMs,
                  const std::function<bool()>& done, const std::function<void()>& everySecond,
                  const MoreTimers* more = nullptr);

}  // namespace vez::ctl
