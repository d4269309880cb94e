#pragma once
// A test started on a channel by the rules of the operator's "Пуск", for whoever starts one
// without the window's controls: vezctl, and requests from the lab's dashboard. The channel is
// selected (the analyzer takes the selected channel's program), checked free, its result file
// chosen and its program prepared; only then is the test started.

#include <optional>
#include <string>

#include "core/station.h"

namespace vez {

// Everything of the start but the start itself: channel c selected and its result file `out`
// (NAME.txt) chosen, once the channel is an idle master with its group idle and no records
// waiting, and its program startable. The reason when it cannot start; the analyzer must be
// connected and its state known.
std::optional<std::string> prepareStartOn(Station& station, int c, const std::string& out);

// prepareStartOn, then the start.
std::optional<std::string> startTestOn(Station& station, int c, const std::string& out);

}  // namespace vez
