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

// Runs the link until `done` holds (checked before every wait) or `limitMs` has passed
// (0 = no limit); `everySecond` runs once a second; queued messages are printed.
// False when the time ran out.
bool runLinkUntil(Station& station, PosixTcpChannel& analyzer, std::int64_t limitMs,
                  const std::function<bool()>& done, const std::function<void()>& everySecond);

}  // namespace vez::ctl
