#pragma once
// Stored result files in the result views: the file slots of the charts, the
// cycle stepping between the parts of a test, and the start-up restore of the
// channels' own views.

#include <optional>
#include <string>

#include "core/station.h"

namespace vez {

inline constexpr int kMaxCycleSearch = 10000;

// RAW view s (0..15): the file it shows; channels show their running part.
const std::string& rawViewFileName(const Station& station, int view);

// View s + 16 gets the file of the cycle before the one view s shows.
void loadPreviousCycle(Station& station, int view);

// Moves file slot view s (8..15) by d cycles to the nearest part that exists.
bool stepCycle(Station& station, int view, int delta);

// "Ф1...".."Ф8..." of the RAW and CLK rows, slot 1..8; nullopt when cancelled.
void openStoredRaw(Station& station, int slot, const std::optional<std::string>& path);
void openStoredClk(Station& station, int slot, const std::optional<std::string>& path);

// After the settings are loaded: every channel's views from its current files.
void restoreChannelViews(Station& station);

}  // namespace vez
