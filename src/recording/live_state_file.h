#pragma once
// What the channel panels show, rewritten once a second beside Settings.bin, and the events that
// changed it, appended to a log beside it: what the lab's ingester publishes. Both files are read
// by that program, not by the operator: UTF-8 with LF ends, tab-separated, numbers without the
// locale and times in UTC. The state file is only as durable as the page cache: it says how
// things stand, and the next second says it again. The log is synced when it grows; its events
// are numbered, so one that a killed workstation appended just before it could note so in the
// state file, and finds again after its restart, is not appended twice, and a reader that
// committed up to an event's number takes none twice.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/station.h"

namespace vez {

inline constexpr const char* kLiveStateFileName = "LiveState.txt";
inline constexpr const char* kEventsFileName = "Events.txt";

struct LiveChannel {
    std::uint8_t mode = 0;
    std::uint32_t cycle = 0;
    int step = 0;                              // 1-based, as shown
    double voltage = 0, current = 0, esr = 0;  // V, A, ohm
    // The result file (NAME.txt as chosen) of the test that runs on the channel; empty when none
    // or while it waits to be started.
    std::string test;
    // What the operator's stop has the end line say; empty otherwise.
    std::string endText;
    // In its group: "master" of slaves after it, "slave", or "single"; empty when not known
    // (a file written before it was said). Only an idle master or single takes a start.
    std::string scheme;
};

struct LiveState {
    std::string at;           // when written, "2024-02-01T10:00:00.250Z"
    std::string workstation;  // "host:/absolute/settings/dir"
    std::string model;        // "DUR-08"; empty before the first status frame
    std::string address;      // the analyzer's address as set up
    int channels = 0;         // the model's channels
    bool linkUp = false;
    std::uint32_t recordsWaiting = 0;
    bool memoryHalfFull = false;
    std::string writingBlockedSince;  // empty while writing works
    long long events = 0;             // the number of the last event appended
    std::array<LiveChannel, kChannels> channel{};
};

struct LiveEvent {
    long long number = 0;
    std::string at;
    int channel = 0;   // 1..8; 0 for the analyzer as a whole
    std::string kind;  // test_started, test_stopped, test_ended, link_lost, link_restored,
                       // writing_blocked, writing_resumed, memory_above_half, memory_below_half
    std::string detail;
};

// The station as the panels show it at `at`; `events` is left 0.
LiveState liveStateOf(const Station& station, std::string workstation, std::string at);
std::string liveStateText(const LiveState& state);
std::optional<LiveState> parseLiveState(std::string_view text);

// What happened between two states, numbered on from before.events, at now.at.
std::vector<LiveEvent> liveEvents(const LiveState& before, const LiveState& now);
std::string eventLine(const LiveEvent& event);  // with its line end
std::optional<LiveEvent> parseEventLine(std::string_view line);

// The workstation's name in the lab: this host and the settings directory.
std::string workstationName(const std::string& settingsDir);
// Now in UTC with milliseconds, as the files write times.
std::string utcNowText();

// Every second, from the window's settings timer and vezctl record alike: the events since the
// state last written (in a directory without one: since nothing ran) are appended to the log,
// then the state is written. Nothing without a settings directory; a failure is left to the next
// second.
void liveStateTick(Station& station);

}  // namespace vez
