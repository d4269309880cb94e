#pragma once
// The workstation's working state as a whole: what start-up and close do to the Station.
// The window and the headless front ends share it, so both keep the same state.

#include <string>

#include "core/station.h"
#include "program/text_format.h"

namespace vez {

// From design defaults over the settings file in `settingsDir` to the selected channel's
// program in the editor, with every channel's result views restored; sets `ready`.
// Problems are queued as messages (missing settings, result files that do not load).
void startWorkstation(Station& station, const std::string& settingsDir);

// The window closes: result files closed, settings saved.
void closeWorkstation(Station& station);

}  // namespace vez
