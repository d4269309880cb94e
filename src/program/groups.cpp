/*
 * Derives the groups from the stored master flags alone: each channel is taken together with the
 * unbroken run of slaves after it.
 */
#include "program/groups.h"

namespace vez {

void computeGroups(Station& station) {
    ProgramSet& set = station.programSet;
    for (int c = 0; c < kChannels; ++c) {
        // With masters at indexes 0 and 3 only, sizes 0 to 2 come out as 3, 2, 1. The channel's
        // own mode is not part of groupIdle; editingAllowed() tests it separately.
        int size = 1;
        bool idle = true;
        for (int k = c + 1; k < kChannels && !set.programs[k].master; ++k) {
            ++size;
            idle = idle && station.channels[k].mode == kModeIdle;
        }
        set.groupSize[c] = size;
        set.groupIdle[c] = idle;
    }
}

std::uint8_t schemeMask(const ProgramSet& programs) {
    std::uint8_t mask = 255;
    for (int c = 1; c < kChannels; ++c) {
        // Slaves at c = 1 and 2 clear 64 and 32, turning 255 into 159.
        if (!programs.programs[c].master) mask &= static_cast<std::uint8_t>(~(1u << (7 - c)));
    }
    return mask;
}

bool editingAllowed(const Station& station, int channel) {
    const ProgramSet& set = station.programSet;
    return station.device.linkUp && station.channels[channel].mode == kModeIdle &&
           set.programs[channel].master && set.groupIdle[channel] &&
           station.device.recordsWaiting == 0;
}

int esrDurationListSize(int groupSize, bool optionFlag) {
    if (groupSize >= 2) return 8;
    return optionFlag ? 16 : 13;
}

}  // namespace vez
