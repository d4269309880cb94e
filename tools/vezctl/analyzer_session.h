#pragma once
// One analyzer on the wall clock for the commands that drive a channel (run, stop): the
// station, its link, and the lost link said once rather than a stale state repeated.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "core/station.h"
#include "link_watch.h"
#include "platform/posix_tcp_channel.h"

namespace vez::ctl {

class Options;

// How long a stop waits for an analyzer that does not answer before it gives up.
inline constexpr std::int64_t kAbsentAnalyzerWaitMs = 10'000;

struct AnalyzerSession {
    Station station;
    PosixTcpChannel analyzer;
    LinkWatch link;

    // Connects (reconnecting for as long as the session runs) and waits until the analyzer
    // has named itself; the reason when it did not within limitMs or Ctrl-C came first.
    std::optional<std::string> connect(std::int64_t limitMs);
    // The link until `done` holds or limitMs passed (0 = no limit); `everySecond` runs once a
    // second; the link's changes are told as they come. False when the time ran out.
    bool runUntil(
        std::int64_t limitMs, const std::function<bool()>& done,
        const std::function<void()>& everySecond = [] {});
};

// The analyzer that --host and --port name, put into the station, and the channel --channel
// names (from 0). Throws std::invalid_argument for one not given or out of range.
int chooseAnalyzerChannel(const Options& opt, Station& station);

// The end-of-test check clears channel c's file name once it is idle and drained.
bool recordingEnded(const Station& station, int c);

// From here on the records the analyzer holds of channel c go into `out` (NAME.txt), as a test
// stopped now (a test it still runs is stopped): the point intake is installed, and none of c's
// records is let go unrecorded. The reason when the file cannot be used. No link needed.
std::optional<std::string> beginDrain(Station& station, int c, const std::string& out);

// Records what the analyzer still holds for idle channel c into `out` (NAME.txt), as a test
// stopped now, until nothing is waiting; the point intake is installed from here on. The reason
// when it could not: the files, an analyzer that went away, a second Ctrl-C.
std::optional<std::string> drainChannel(AnalyzerSession& session, int c, const std::string& out);

}  // namespace vez::ctl
