#pragma once
// The live device and channel state as one JSON line or a few lines of text.

#include <string>

#include "core/station.h"

namespace vez::ctl {

std::string liveJson(const Station& station);
std::string liveText(const Station& station);

}  // namespace vez::ctl
