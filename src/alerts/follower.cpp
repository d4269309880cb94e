/*
 * Turns a batch of lab events and the live rows into alert items and changed conditions. look()
 * takes a Look through events, channel states, cycle figures and timers, in that order. Each step
 * reads conditions through get() and writes them through set(), so a later step sees what an
 * earlier one settled and does not tell it twice. The conditions of the last look are not altered:
 * changes gather in out_, which take() hands over. eventsInOrder() cuts a batch at a gap in the
 * ids that may still fill.
 */
#include "alerts/follower.h"

#include <fnmatch.h>

#include <algorithm>
#include <cmath>
#include <ctime>

#include "core/number_text.h"

namespace vez::alerts {
namespace {

constexpr int kModeFinished = 2;  // "ТЕСТ ЗАВРШ.": the program ran to its end
constexpr int kModeNoLink = 250;

// Patterns are shell wildcards matched against the whole text: "lab-*" takes "lab-3" but not
// "my-lab-3". An empty list matches nothing, unlike a rule's empty channel list.
bool anyMatch(const std::vector<std::string>& patterns, const std::string& text) {
    return std::any_of(patterns.begin(), patterns.end(), [&](const std::string& p) {
        return ::fnmatch(p.c_str(), text.c_str(), 0) == 0;
    });
}

std::string secondsText(double s) { return std::to_string(std::lround(s)) + " с"; }

// Serves a single look. It holds the rules and the old conditions by reference, so both must
// outlive it.
class Look {
public:
    Look(const Rules& rules, const Conditions& before, double now)
        : rules_(rules), before_(before), now_(now) {}

    // Every rule is judged by itself under keys that start with its name, so one event can give
    // items to several rules. `rest` is the whole batch, with the events before `e` too.
    void event(const LabEvent& e, const std::vector<LabEvent>& rest,
               const std::vector<ChannelSnapshot>& states) {
        for (const Rule& rule : rules_.rules) {
            if (!inScope(rule, e.workstation, e.analyzer, e.channel)) continue;
            const Where w{e.workstation, e.analyzer, e.channel};
            if (e.kind == "test_started" && rule.covers(AlertKind::TestEnd)) {
                const ConditionKey key{rule.name, e.workstation, e.channel, "test_end"};
                // A new test in the names of one whose end was told; a start read only after the
                // end it began was told (the live state is read as it is now, the events as they
                // come) is that test's own.
                const auto c = get(key);
                // With an end told at 500, a start of the same name at 520 forgets it, so the new
                // run's end is told too; a start at 480 leaves it in place.
                if (c && c->state == e.detail && e.atSeconds >= c->toldAt) set(key, std::nullopt);
            } else if (e.kind == "test_stopped" && rule.covers(AlertKind::TestEnd)) {
                const std::string test = stoppedTest(e, rest, states);
                emit(rule, AlertKind::TestEnd, "stopped", w, test, e.detail, e.at);
                // Recorded under the test's name, so that neither its later "test_ended" nor the
                // live state tells the same end again.
                told(rule, w, "test_end", test);
            } else if (e.kind == "test_ended" && rule.covers(AlertKind::TestEnd)) {
                const ConditionKey key{rule.name, e.workstation, e.channel, "test_end"};
                // Quiet when a stop, or the live state in an earlier look, has already told this
                // test's end.
                if (const auto c = get(key); !c || c->state != e.detail) {
                    emit(rule, AlertKind::TestEnd, "ended", w, e.detail, "", e.at);
                    told(rule, w, "test_end", e.detail);
                }
            } else if (e.kind == "link_lost" && rule.covers(AlertKind::LinkLost)) {
                const ConditionKey key{rule.name, e.workstation, 0, "link"};
                // A repeated loss keeps the first one's time, so the wait does not start over.
                // Nothing is sent yet: timers() tells the loss once it has lasted long enough.
                if (!get(key)) set(key, Condition{"lost", e.atSeconds, false, 0, e.analyzer});
            } else if (e.kind == "link_restored" && rule.covers(AlertKind::LinkLost)) {
                const ConditionKey key{rule.name, e.workstation, 0, "link"};
                const auto c = get(key);
                if (!c) continue;
                const double lasted = e.atSeconds - c->since;
                // The link came back before timers() could tell the loss. With a wait of 30 s, a
                // loss from 100 to 145 gives "lost" and "restored" together; one from 100 to 120
                // gives neither and only drops the condition.
                if (!c->told && lasted >= rule.afterFor(AlertKind::LinkLost).count()) {
                    emit(rule, AlertKind::LinkLost, "lost", w, "", "", utcText(c->since));
                }
                // `told` is enough by itself: a loss that was sent gets its "restored" even if the
                // rule's wait has since grown longer than the loss lasted.
                if (c->told || lasted >= rule.afterFor(AlertKind::LinkLost).count()) {
                    emit(rule, AlertKind::LinkLost, "restored", w, "",
                         "без связи " + secondsText(lasted), e.at);
                }
                set(key, std::nullopt);
            } else if (e.kind == "writing_blocked" && rule.covers(AlertKind::WritingBlocked)) {
                // Sent at once, with no waiting time. The condition is stored as already told,
                // which leaves timers() only the reminders.
                emit(rule, AlertKind::WritingBlocked, "blocked", w, "", e.detail, e.at);
                set({rule.name, e.workstation, 0, "writing"},
                    Condition{"blocked", e.atSeconds, true, now_, e.analyzer});
            } else if (e.kind == "writing_resumed" && rule.covers(AlertKind::WritingBlocked)) {
                emit(rule, AlertKind::WritingBlocked, "resumed", w, "", e.detail, e.at);
                set({rule.name, e.workstation, 0, "writing"}, std::nullopt);
            } else if (e.kind == "memory_above_half" && rule.covers(AlertKind::MemoryHalf)) {
                emit(rule, AlertKind::MemoryHalf, "above_half", w, "", e.detail, e.at);
                set({rule.name, e.workstation, 0, "memory"},
                    Condition{"above_half", e.atSeconds, true, now_, e.analyzer});
            } else if (e.kind == "memory_below_half" && rule.covers(AlertKind::MemoryHalf)) {
                set({rule.name, e.workstation, 0, "memory"}, std::nullopt);
            }
        }
    }

    void states(const std::vector<ChannelSnapshot>& states) {
        // The freshest row of each workstation, since one channel still publishing means that the
        // workstation is not silent. The pointers lead into `states`, which must stay unchanged
        // meanwhile.
        std::map<std::string, const ChannelSnapshot*> newest;
        for (const ChannelSnapshot& s : states) {
            auto& n = newest[s.workstation];
            if (!n || s.publishedSeconds > n->publishedSeconds) n = &s;
            const bool ended = s.modeCode == kModeFinished || isFaultMode(s.modeCode);
            // A row counts as an end only with the link up, a test named and a finished or fault
            // mode.
            if (s.test.empty() || !s.linkUp || !ended) continue;
            for (const Rule& rule : rules_.rules) {
                if (!rule.covers(AlertKind::TestEnd) ||
                    !inScope(rule, s.workstation, s.analyzer, s.channel)) {
                    continue;
                }
                // The row keeps showing the ended test look after look; the stored name makes it
                // one message. An end that event() told in this look is found here too.
                const auto c = get({rule.name, s.workstation, s.channel, "test_end"});
                if (c && c->state == s.test) continue;
                const bool fault = isFaultMode(s.modeCode);
                emit(rule, AlertKind::TestEnd, fault ? "fault" : "completed",
                     {s.workstation, s.analyzer, s.channel}, s.test,
                     fault ? s.mode + ", код " + std::to_string(s.modeCode) : "", utcText(now_));
                told(rule, {s.workstation, s.analyzer, s.channel}, "test_end", s.test);
            }
        }
        for (const auto& [workstation, s] : newest) {
            const double quiet = now_ - s->publishedSeconds;
            for (const Rule& rule : rules_.rules) {
                if (!rule.covers(AlertKind::Silent) ||
                    !inScope(rule, workstation, s->analyzer, 0)) {
                    continue;
                }
                const ConditionKey key{rule.name, workstation, 0, "silent"};
                // At least one second: with a wait of 0, `quiet >= after` would hold even for a
                // row published right now, and `quiet < after` could not end the silence.
                const double after = std::max<double>(
                    1, static_cast<double>(rule.afterFor(AlertKind::Silent).count()));
                const auto c = get(key);
                if (!c && quiet >= after) {
                    // `since` is the time of the last state, not of this look, so the silence is
                    // later measured from where it really began.
                    emit(rule, AlertKind::Silent, "silent", {workstation, s->analyzer, 0}, "",
                         "последнее состояние " + utcText(s->publishedSeconds), utcText(now_));
                    set(key, Condition{"silent", s->publishedSeconds, true, now_, s->analyzer});
                } else if (c && quiet < after) {
                    // Measured from the last state before the silence to the newest one now:
                    // states at 1000 and then 1095 give 95 s, whenever the silence was told.
                    emit(rule, AlertKind::Silent, "back", {workstation, s->analyzer, 0}, "",
                         "молчало " + secondsText(s->publishedSeconds - c->since),
                         utcText(s->publishedSeconds));
                    set(key, std::nullopt);
                }
            }
        }
    }

    // A running test whose last cycle has fallen below a rule's retention or risen above its ESR,
    // told once per test and figure.
    void cycles(const std::vector<CycleSnapshot>& cycles) {
        for (const CycleSnapshot& c : cycles) {
            for (const Rule& rule : rules_.rules) {
                if (!rule.covers(AlertKind::CycleFigure) ||
                    !inScope(rule, c.workstation, c.analyzer, c.channel)) {
                    continue;
                }
                const Where w{c.workstation, c.analyzer, c.channel};
                // Retention and ESR share these steps but keep separate condition kinds, so
                // telling one does not hold back the other.
                const auto figure = [&](const char* kind, const char* event,
                                        std::optional<double> value, std::optional<double> limit,
                                        bool below) {
                    if (!value || !limit) return;
                    // The figures are ratios and the limits percents: a retention of 0.785 is 78.5
                    // and is told under a limit of 80. A figure equal to its limit is not told.
                    const double percent = *value * 100;
                    if (below ? percent >= *limit : percent <= *limit) return;
                    // The condition holds the test's name, so another test on the channel can be
                    // told anew, while this one stays quiet even if its figure recovers and
                    // crosses again.
                    const auto was = get({rule.name, c.workstation, c.channel, kind});
                    if (was && was->state == c.test) return;
                    emit(rule, AlertKind::CycleFigure, event, w, c.test,
                         "цикл " + std::to_string(c.cycle) + ": " + fixedText(percent, 1) +
                             " % первого, порог " + fixedText(*limit, 1) + " %",
                         utcText(now_));
                    told(rule, w, kind, c.test);
                };
                figure("retention", "retention_low", c.retention, rule.retentionBelow, true);
                figure("esr", "esr_high", c.esrRatio, rule.esrAbove, false);
            }
        }
    }

    // Links lost for long enough, and reminders of what persists.
    void timers() {
        // The old conditions with this look's changes laid over them. What ended in this look is
        // erased and gets no reminder. The copy also lets set() write to out_.changed while the
        // loop below runs.
        std::map<ConditionKey, Condition> all;
        for (const auto& [key, c] : before_) all[key] = c;
        for (const auto& [key, c] : out_.changed) {
            if (c) {
                all[key] = *c;
            } else {
                all.erase(key);
            }
        }
        for (auto& [key, c] : all) {
            const auto& [ruleName, workstation, channel, kind] = key;
            const Rule* rule = findRule(ruleName);
            // Test ends and cycle figures are stored as told only to prevent repeats; without this
            // skip they would be reminded of as well. Conditions of a rule no longer in the rules
            // are left as they are.
            if (!rule || kind == "test_end" || kind == "retention" || kind == "esr") continue;
            const Where w{workstation, c.analyzer, channel};
            // The last arm stands for "memory", the one kind left after the skip above; a new kind
            // of condition needs an arm of its own.
            const AlertKind alertKind = kind == "link"      ? AlertKind::LinkLost
                                        : kind == "silent"  ? AlertKind::Silent
                                        : kind == "writing" ? AlertKind::WritingBlocked
                                                            : AlertKind::MemoryHalf;
            if (kind == "link" && !c.told) {
                if (now_ - c.since < rule->afterFor(AlertKind::LinkLost).count()) continue;
                emit(*rule, alertKind, "lost", w, "", "без связи " + secondsText(now_ - c.since),
                     utcText(c.since));
                // Keeps `since` and marks the loss as told: from now on it is due for reminders,
                // and its return is told.
                c.told = true;
                c.toldAt = now_;
                set(key, c);
            } else if (c.told && rule->remind.count() > 0 &&
                       now_ - c.toldAt >= rule->remind.count()) {
                // "lost" becomes "lost_again". A `remind` of 0 means no reminders.
                emit(*rule, alertKind, c.state + "_again", w, "", "с " + utcText(c.since),
                     utcText(now_));
                // The next interval counts from this reminder: with `remind` 3600 and a condition
                // told at 1000, a look at 4605 reminds, and the next is due from 8205.
                c.toldAt = now_;
                set(key, c);
            }
        }
    }

    LookOutcome take() { return std::move(out_); }

private:
    struct Where {
        std::string workstation, analyzer;
        int channel;
    };

    // Channel 0 stands for the whole workstation and passes any channel list: a rule for channels
    // 1 and 2 still gets link and silence items, but nothing of channel 3.
    bool inScope(const Rule& rule, const std::string& workstation, const std::string& analyzer,
                 int channel) const {
        return anyMatch(rule.workstations, workstation) && anyMatch(rule.analyzers, analyzer) &&
               (channel == 0 || rule.channels.empty() ||
                std::find(rule.channels.begin(), rule.channels.end(), channel) !=
                    rule.channels.end());
    }
    const Rule* findRule(const std::string& name) const {
        for (const Rule& r : rules_.rules) {
            if (r.name == name) return &r;
        }
        return nullptr;
    }
    // This look's changes come first, and a nullopt among them counts as an answer: falling
    // through to before_ would bring back a condition that has just ended.
    std::optional<Condition> get(const ConditionKey& key) const {
        if (const auto it = out_.changed.find(key); it != out_.changed.end()) return it->second;
        if (const auto it = before_.find(key); it != before_.end()) return it->second;
        return std::nullopt;
    }
    // An ended condition stays in the map as nullopt instead of being erased, for get() and for
    // whoever stores the outcome.
    void set(const ConditionKey& key, std::optional<Condition> c) {
        out_.changed[key] = std::move(c);
    }
    void told(const Rule& rule, const Where& w, const char* kind, const std::string& test) {
        set({rule.name, w.workstation, w.channel, kind},
            Condition{test, now_, true, now_, w.analyzer});
    }
    // Only queues the item. The caller must also set the condition, or the next look may send the
    // same thing again.
    void emit(const Rule& rule, AlertKind kind, const std::string& event, const Where& w,
              const std::string& test, const std::string& detail, const std::string& at) {
        AlertItem item;
        item.at = at;
        item.kind = kind;
        item.event = event;
        item.workstation = w.workstation;
        item.analyzer = w.analyzer;
        item.channel = w.channel;
        item.test = test;
        item.detail = detail;
        out_.items.push_back({rule.name, std::move(item)});
    }
    // The test an operator stopped: the channel's next end in these events names it, else the
    // test the channel still shows.
    static std::string stoppedTest(const LabEvent& e, const std::vector<LabEvent>& rest,
                                   const std::vector<ChannelSnapshot>& states) {
        // `rest` also holds events before the stop, so the ids keep an earlier test's end on this
        // channel from being taken for this one.
        for (const LabEvent& later : rest) {
            if (later.id > e.id && later.workstation == e.workstation &&
                later.channel == e.channel && later.kind == "test_ended") {
                return later.detail;
            }
        }
        // The end may not have been read yet. With no row for the channel either, the name is
        // empty.
        for (const ChannelSnapshot& s : states) {
            if (s.workstation == e.workstation && s.channel == e.channel) return s.test;
        }
        return {};
    }

    const Rules& rules_;
    const Conditions& before_;
    double now_;
    LookOutcome out_;
};

}  // namespace

// With `last` 10 and ids 11, 12, 14, the result is 11 and 12, and `gap` notes 12 and the time.
// Later calls with `last` 12 hold 14 back until `gapSeconds` have passed since then, then let it
// through.
std::vector<LabEvent> eventsInOrder(std::vector<LabEvent> events, long long last, double now,
                                    double gapSeconds, EventGap& gap) {
    for (std::size_t k = 0; k < events.size(); ++k) {
        const long long before = k == 0 ? last : events[k - 1].id;
        if (events[k].id == before + 1) continue;
        // A gap already noted keeps its first time; restarting it at each look would hold the
        // events behind it back forever.
        if (gap.after != before) gap = {before, now};
        if (now - gap.since < gapSeconds) {
            events.resize(k);
            break;
        }
    }
    return events;
}

// 199 is no fault, 200 and 251 are, 250 is not.
bool isFaultMode(int modeCode) { return modeCode >= 200 && modeCode != kModeNoLink; }

LookOutcome look(const Rules& rules, const std::vector<LabEvent>& events,
                 const std::vector<ChannelSnapshot>& states, const Conditions& conditions,
                 double now, const std::vector<CycleSnapshot>& cycles) {
    Look l(rules, conditions, now);
    // Events go before the live state, so that a stop is told as "stopped" and not as whatever
    // mode the channel shows now. The timers go last, as they need all the changes.
    for (const LabEvent& e : events) l.event(e, events, states);
    l.states(states);
    l.cycles(cycles);
    l.timers();
    return l.take();
}

std::string utcText(double seconds) {
    // floor() goes to the earlier second before 1970 too, where the cast alone would round towards
    // zero: -0.5 gives 23:59:59 of the day before.
    const auto t = static_cast<std::time_t>(std::floor(seconds));
    std::tm u{};
    gmtime_r(&t, &u);
    char buf[32];
    const std::size_t n = std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &u);
    return std::string(buf, n);
}

}  // namespace vez::alerts
