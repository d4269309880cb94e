#pragma once
// Channel groups (a master and the slaves that run in parallel after it) and the
// gate that decides whether the selected channel's program may be edited.

#include <cstdint>

#include "core/station.h"

namespace vez {

// Recomputes groupSize and groupIdle of every channel from the master flags and
// the live modes.
void computeGroups(Station& station);

// Bit 7 = channel 1 ... bit 0 = channel 8; a cleared bit marks a slave. Channel 1
// is always a master.
std::uint8_t schemeMask(const ProgramSet& programs);

// Link up, channel idle, a master with its whole group idle, and no records left
// in the analyzer's memory.
bool editingAllowed(const Station& station, int channel);

// Length of the ESR duration list offered to a group of this size.
int esrDurationListSize(int groupSize, bool optionFlag);

}  // namespace vez
