#pragma once
// How recording stood after the last record frame whose lines reached the files, with the
// sizes those files had then: the commit record of the result files. It is written beside
// Settings.bin after every such frame and before the frame is acknowledged, so it is never
// older than what the analyzer has deleted. Settings.bin, saved once a minute, can be; a
// workstation that was killed starts from the checkpoint instead, cuts its result files
// back to the recorded sizes, and takes what the analyzer sends again as it would have.
// Reals are written in their shortest exact form, so the restored state equals the state
// that was written. A station without a settings directory keeps no checkpoint.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "core/station.h"

namespace vez {

inline constexpr const char* kCheckpointFileName = "Recording.chk";

using ChannelMask = std::array<bool, kChannels>;

// The channels marked are described afresh, the others as last written. False, with a
// message shown once, when the file could not be written; the previous one then stays.
bool writeCheckpoint(Station& station, const ChannelMask& changed);

// What the checkpoint commits of one channel's test: its current RAW part and CLK file and the
// sizes up to which their lines are final (-1: no such file). Empty names: no test.
struct CommittedFiles {
    std::string rawFileName, clkFileName;
    std::intmax_t rawSize = -1, clkSize = -1;
};
// The checkpoint in `settingsDir` as a reader of the result files sees it, without a Station;
// nullopt when there is none or it does not read whole.
std::optional<std::array<CommittedFiles, kChannels>> readCommittedFiles(
    const std::string& settingsDir);

// At start-up, after the settings are loaded: every channel whose test the checkpoint
// describes is brought to it, then every channel's views are restored from its files.
void restoreRecording(Station& station);

}  // namespace vez
