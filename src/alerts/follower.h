#pragma once
// What the lab's events and live state mean for each rule, one look at a time: the items to send
// and the conditions to keep until the next look. Pure: the caller reads the rows and writes the
// outcome with its position in one transaction (notify_store.h), so a look lost to a crash is
// looked at again whole.

#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "alerts/alert.h"
#include "alerts/rules.h"

namespace vez::alerts {

struct LabEvent {
    long long id = 0;
    std::string at;        // as the workstation wrote it, UTC
    double atSeconds = 0;  // the same, seconds since 1970
    std::string workstation, analyzer;
    int channel = 0;
    std::string kind, detail;
};

// A row of vez.channel_state.
// A running test's last cycle figures against its first (lab/stored_cycles.h).
struct CycleSnapshot {
    std::string workstation, analyzer;
    int channel = 0;
    std::string test;
    long long cycle = 0;
    std::optional<double> retention;  // the last cycle's discharge over the first's
    std::optional<double> esrRatio;   // the last cycle's ESR over the first's
};

struct ChannelSnapshot {
    std::string workstation, analyzer;
    int channel = 0;
    int modeCode = 0;
    std::string mode;
    std::string test;
    bool linkUp = true;
    double publishedSeconds = 0;  // published_at, seconds since 1970 by the database's clock
};

// What a rule keeps between looks about a workstation (channel 0) or one of its channels.
struct Condition {
    std::string state;  // "lost", "silent", "blocked", "above_half"; for test_end the test told
    double since = 0;
    bool told = false;
    double toldAt = 0;
    std::string analyzer;
};

// (rule, workstation, channel, kind)
using ConditionKey = std::tuple<std::string, std::string, int, std::string>;
using Conditions = std::map<ConditionKey, Condition>;

struct RuleItem {
    std::string rule;
    AlertItem item;
};

struct LookOutcome {
    std::vector<RuleItem> items;
    // Conditions as they are after the look; nullopt: gone.
    std::map<ConditionKey, std::optional<Condition>> changed;
};

// Events are numbered as the ingesters insert them but committed in any order: a number not yet
// seen may be an insert still open, which would be passed for good. `events` (after `last`, in
// order) are taken up to such a gap until it has been open `gapSeconds` (an insert rolled back
// leaves one for good). `gap`: where one was first seen, and when; kept between looks.
struct EventGap {
    long long after = -1;  // the event before it
    double since = 0;
};
std::vector<LabEvent> eventsInOrder(std::vector<LabEvent> events, long long last, double now,
                                    double gapSeconds, EventGap& gap);

// Mode codes 200 and above are the analyzer's faults and limits; 250 is the workstation's own
// "no link", which the link rule tells.
bool isFaultMode(int modeCode);

// One look: the events since the last (in order), the live state now, the conditions as the
// last look left them, and the time now (seconds since 1970, the database's clock).
// `cycles`: the running tests' figures when they were read this look (they change slowly and
// cost more to read), else empty.
LookOutcome look(const Rules& rules, const std::vector<LabEvent>& events,
                 const std::vector<ChannelSnapshot>& states, const Conditions& conditions,
                 double now, const std::vector<CycleSnapshot>& cycles = {});

// "2024-02-01T10:00:00Z" for seconds since 1970.
std::string utcText(double seconds);

}  // namespace vez::alerts
