#pragma once
// The service run: the access code that unlocks the service controls, starting a
// calibration or verification run (automatic or manual), walking the chosen channels,
// the step watchdog, the abort, and the once-a-second service tick.

#include <string>
#include <string_view>

#include "core/station.h"

namespace vez {

inline constexpr const char* kChannelCountUnknown = "  Количество каналов в Приборе не распознано!";

// The password field changed: the service unlocks when it holds the access code. The
// comparison is slow on purpose and this waits for it; the window compares away from its
// thread instead (AccessCodeCheck).
void enterServicePassword(Station& station, const std::string& text);

// At least one channel box is checked, every checked channel is idle, no run is open, and
// the switch answers when it is chosen.
bool startAllowed(const Station& station);

// "Начать"; `startedAt` is the date and time for the report's header.
void startService(Station& station, std::string_view startedAt);
// "Прервать".
void abortService(Station& station);
// Advances serviceChannel to the next checked channel; false when the run was closed.
bool selectNextServiceChannel(Station& station);
// False when the automatic procedure has just been aborted for time or a lost switch.
bool checkServiceWatchdog(Station& station);

// TimerClVrf, every second: the choices the instruments allow, then the procedures.
void serviceTick(Station& station);

// Lets the stop command of a channel close any run.
void installServiceRun(Station& station);

}  // namespace vez
