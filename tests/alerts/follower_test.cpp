// What the rules make of the lab's events and live state, look by look: each alert once, none for
// what does not last, reminders only when asked for.

#include "alerts/follower.h"

#include <gtest/gtest.h>

namespace vez::alerts {
namespace {

// Times are plain seconds handed to look(), so the tests move the clock by adding to kT0 instead
// of waiting.
constexpr double kT0 = 1'700'000'000;

Rules rulesOf(std::vector<Rule> list) {
    Rules r;
    r.rules = std::move(list);
    return r;
}

// Leaves after and remind at their defaults; the link tests below depend on them, with a loss told
// at 120 seconds and no reminder.
Rule rule(const char* name, std::vector<AlertKind> kinds) {
    Rule r;
    r.name = name;
    r.kinds = std::move(kinds);
    r.webhooks = {{"http://127.0.0.1:1/", "json"}};
    return r;
}

// The lab as notify sees it, and the conditions carried from look to look.
class Looks {
public:
    explicit Looks(Rules rules) : rules_(std::move(rules)) {}

    LabEvent event(double at, const char* kind, int channel = 0, std::string detail = "",
                   std::string workstation = "ws1") {
        // Ids rise with each event made; a braced list is evaluated left to right, so events in
        // one list are numbered in the order written.
        return {++lastId_,          utcText(at), at,   std::move(workstation),
                "DUR-08 127.0.0.2", channel,     kind, std::move(detail)};
    }
    // Items as "rule event channel test".
    std::vector<std::string> at(double now, const std::vector<LabEvent>& events,
                                const std::vector<ChannelSnapshot>& states = {}) {
        // look() reads the conditions and returns the changes apart; without writing them back
        // here the next look would not know what has been told. A key without a value means the
        // condition is over.
        const LookOutcome out = look(rules_, events, states, conditions_, now);
        for (const auto& [key, c] : out.changed) {
            if (c) {
                conditions_[key] = *c;
            } else {
                conditions_.erase(key);
            }
        }
        std::vector<std::string> items;
        for (const RuleItem& i : out.items) {
            // An item without a test gets no trailing space: "r lost 0", but "r fault 1
            // /ws/a.txt".
            items.push_back(i.rule + " " + i.item.event + " " + std::to_string(i.item.channel) +
                            (i.item.test.empty() ? "" : " " + i.item.test));
        }
        return items;
    }
    const Conditions& conditions() const { return conditions_; }

private:
    Rules rules_;
    Conditions conditions_;
    long long lastId_ = 0;
};

ChannelSnapshot channel(int c, int mode, std::string test, double published,
                        std::string workstation = "ws1") {
    return {std::move(workstation),     "DUR-08 127.0.0.2", c,    mode,
            "M" + std::to_string(mode), std::move(test),    true, published};
}

using Items = std::vector<std::string>;

TEST(Follower, AnOperatorsStopIsToldOnceWithTheTestItEnded) {
    Looks lab(rulesOf({rule("r", {AlertKind::TestEnd})}));
    // Both events come in one look and must merge into one item: the kind from test_stopped, the
    // file from the detail of test_ended.
    EXPECT_EQ(lab.at(kT0, {lab.event(kT0, "test_stopped", 3, "Завершено пользователем: x"),
                           lab.event(kT0, "test_ended", 3, "/ws/a.txt")}),
              Items{"r stopped 3 /ws/a.txt"});
    EXPECT_EQ(lab.at(kT0 + 1, {}, {channel(3, 1, "", kT0 + 1)}), Items{});
}

TEST(Follower, AFaultOrTheProgramsEndIsToldOnceWhileTheChannelShowsIt) {
    Looks lab(rulesOf({rule("r", {AlertKind::TestEnd})}));
    // Mode 221 is expected to give a fault and mode 2 a completed test; modes 250 and 11 give
    // nothing.
    const auto states =
        std::vector{channel(1, 221, "/ws/a.txt", kT0), channel(2, 2, "/ws/b.txt", kT0),
                    channel(3, 250, "/ws/c.txt", kT0), channel(4, 11, "/ws/d.txt", kT0)};
    EXPECT_EQ(lab.at(kT0, {}, states), (Items{"r fault 1 /ws/a.txt", "r completed 2 /ws/b.txt"}));
    EXPECT_EQ(lab.at(kT0 + 1, {}, states), Items{}) << "told already";
    // The operator stops what ended: no second message; the ended test's own event neither.
    EXPECT_EQ(lab.at(kT0 + 2, {lab.event(kT0 + 2, "test_ended", 1, "/ws/a.txt")}), Items{});
    // The same names hold a new test, which faults too: told again.
    EXPECT_EQ(lab.at(kT0 + 3, {lab.event(kT0 + 3, "test_started", 1, "/ws/a.txt")},
                     {channel(1, 220, "/ws/a.txt", kT0 + 3)}),
              Items{"r fault 1 /ws/a.txt"});
}

TEST(Follower, ATestsStartReadAfterItsEndWasToldDoesNotTellTheEndAgain) {
    Looks lab(rulesOf({rule("r", {AlertKind::TestEnd})}));
    // The live state shows the program's end before the start's event has come through.
    EXPECT_EQ(lab.at(kT0 + 5, {}, {channel(1, 2, "/ws/a.txt", kT0 + 5)}),
              Items{"r completed 1 /ws/a.txt"});
    // The start carries the time kT0, before the end told at kT0 + 5, so it belongs to the test
    // already told and must not reopen it.
    EXPECT_EQ(lab.at(kT0 + 6, {lab.event(kT0, "test_started", 1, "/ws/a.txt")},
                     {channel(1, 2, "/ws/a.txt", kT0 + 6)}),
              Items{});
    EXPECT_EQ(lab.at(kT0 + 7, {}, {channel(1, 2, "/ws/a.txt", kT0 + 7)}), Items{});
}

TEST(Follower, AnEndNotSeenOnTheChannelIsToldByItsEvent) {
    Looks lab(rulesOf({rule("r", {AlertKind::TestEnd})}));
    // No channel state came with the event, so the item says only that the test ended, not whether
    // it completed or failed.
    EXPECT_EQ(lab.at(kT0, {lab.event(kT0, "test_ended", 2, "/ws/b.txt")}),
              Items{"r ended 2 /ws/b.txt"});
}

TEST(Follower, ALinkLostIsToldAfterItsTimeAndItsRecoveryOnce) {
    Looks lab(rulesOf({rule("r", {AlertKind::LinkLost})}));
    EXPECT_EQ(lab.at(kT0, {lab.event(kT0, "link_lost")}), Items{});
    // The loss is counted from its event: 119 seconds is too short, 120 is enough.
    EXPECT_EQ(lab.at(kT0 + 119, {}), Items{});
    EXPECT_EQ(lab.at(kT0 + 120, {}), Items{"r lost 0"});
    EXPECT_EQ(lab.at(kT0 + 500, {}), Items{}) << "no reminder unless asked for";
    EXPECT_EQ(lab.at(kT0 + 501, {lab.event(kT0 + 501, "link_restored")}), Items{"r restored 0"});
    // Recovery has to remove the stored condition and not only report it.
    EXPECT_TRUE(lab.conditions().empty());
}

TEST(Follower, AFlapShorterThanTheLinksTimeSendsNothing) {
    Looks lab(rulesOf({rule("r", {AlertKind::LinkLost})}));
    EXPECT_EQ(lab.at(kT0, {lab.event(kT0, "link_lost")}), Items{});
    // After 10 of the 120 seconds nothing had been told, so the recovery stays silent too and
    // drops the waiting condition.
    EXPECT_EQ(lab.at(kT0 + 10, {lab.event(kT0 + 10, "link_restored")}), Items{});
    EXPECT_EQ(lab.at(kT0 + 1000, {}), Items{});
    EXPECT_TRUE(lab.conditions().empty());
}

TEST(Follower, ALongLossReadLateIsToldWithItsRecovery) {
    Looks lab(rulesOf({rule("r", {AlertKind::LinkLost})}));
    // The loss lasted 300 seconds by the events' own times, past the 120, though both are read in
    // one look at kT0 + 400. The loss must come before its recovery in the items.
    EXPECT_EQ(
        lab.at(kT0 + 400, {lab.event(kT0, "link_lost"), lab.event(kT0 + 300, "link_restored")}),
        (Items{"r lost 0", "r restored 0"}));
}

TEST(Follower, ASilentWorkstationIsToldOnceAndWhenItIsBack) {
    Rule r = rule("r", {AlertKind::Silent});
    r.after = Seconds(30);
    Looks lab(rulesOf({r}));
    // The newest snapshot of a workstation counts: at kT0 + 29 channel 2 is already 79 seconds
    // old, yet channel 1 is 29 and keeps ws1 under the limit of 30. ws2 has a later time and must
    // not be reported.
    const auto quiet = std::vector{channel(1, 11, "", kT0), channel(2, 11, "", kT0 - 50),
                                   channel(1, 11, "", kT0 + 100, "ws2")};
    EXPECT_EQ(lab.at(kT0 + 29, {}, quiet), Items{});
    EXPECT_EQ(lab.at(kT0 + 31, {}, quiet), Items{"r silent 0"});
    EXPECT_EQ(lab.at(kT0 + 90, {}, quiet), Items{});
    EXPECT_EQ(lab.at(kT0 + 101, {}, {channel(1, 11, "", kT0 + 100)}), Items{"r back 0"});
}

TEST(Follower, WritingBlockedAndResumedAndMemoryAboveHalfAreToldAtOnce) {
    Looks lab(rulesOf({rule("r", {AlertKind::WritingBlocked, AlertKind::MemoryHalf})}));
    EXPECT_EQ(lab.at(kT0, {lab.event(kT0, "writing_blocked", 0, "since x"),
                           lab.event(kT0, "memory_above_half")}),
              (Items{"r blocked 0", "r above_half 0"}));
    // Only the end of blocked writing is reported; memory_below_half clears its condition without
    // an item, as the empty conditions below show.
    EXPECT_EQ(lab.at(kT0 + 5, {lab.event(kT0 + 5, "writing_resumed"),
                               lab.event(kT0 + 5, "memory_below_half")}),
              Items{"r resumed 0"});
    EXPECT_TRUE(lab.conditions().empty());
}

TEST(Follower, AConditionThatPersistsIsRemindedWhenTheRuleAsks) {
    Rule r = rule("r", {AlertKind::WritingBlocked});
    r.remind = Seconds(600);
    Looks lab(rulesOf({r}));
    EXPECT_EQ(lab.at(kT0, {lab.event(kT0, "writing_blocked")}), Items{"r blocked 0"});
    EXPECT_EQ(lab.at(kT0 + 599, {}), Items{});
    // The reminder is due 600 seconds after the first message and has its own event name. Once it
    // is told, the look at 601 stays quiet.
    EXPECT_EQ(lab.at(kT0 + 600, {}), Items{"r blocked_again 0"});
    EXPECT_EQ(lab.at(kT0 + 601, {}), Items{});
}

TEST(Follower, ACycleFigureBeyondItsThresholdIsToldOncePerTest) {
    Rule r = rule("r", {AlertKind::CycleFigure});
    // Thresholds are percentages, while the cycles' figures are ratios to the first cycle: 0.79 is
    // 79.0 % and falls below 80, 1.6 is 160.0 % and exceeds 150.
    r.retentionBelow = 80;
    r.esrAbove = 150;
    const Rules rules = rulesOf({r});
    Conditions conditions;
    const auto at = [&](const std::vector<CycleSnapshot>& cycles) {
        // look() is called directly, because Looks passes no cycles and leaves the detail out of
        // its items.
        const LookOutcome out = look(rules, {}, {}, conditions, kT0, cycles);
        for (const auto& [key, c] : out.changed) conditions[key] = *c;
        Items items;
        for (const RuleItem& i : out.items)
            items.push_back(i.item.event + " " + i.item.test + " " + i.item.detail);
        return items;
    };
    const auto cycle = [](const char* test, long long n, double retention, double esr) {
        return CycleSnapshot{"ws1", "DUR-08 127.0.0.2", 1, test, n, retention, esr};
    };
    EXPECT_EQ(at({cycle("a", 10, 0.81, 1.4)}), Items{});
    EXPECT_EQ(at({cycle("a", 11, 0.79, 1.4)}),
              Items{"retention_low a цикл 11: 79.0 % первого, порог 80.0 %"});
    EXPECT_EQ(at({cycle("a", 12, 0.70, 1.6)}),
              Items{"esr_high a цикл 12: 160.0 % первого, порог 150.0 %"})
        << "the retention told once; the ESR once too";
    EXPECT_EQ(at({cycle("a", 13, 0.60, 1.7)}), Items{});
    EXPECT_EQ(at({cycle("b", 5, 0.50, 1.0)}),
              Items{"retention_low b цикл 5: 50.0 % первого, порог 80.0 %"})
        << "a new test on the channel is told again";
}

TEST(Follower, EventsStopAtAGapInTheirNumbersUntilItHasBeenOpenLongEnough) {
    const auto numbered = [](std::vector<long long> ids) {
        std::vector<LabEvent> events;
        for (const long long id : ids) events.push_back({id, "", 0, "ws", "a", 0, "k", ""});
        return events;
    };
    const auto ids = [](const std::vector<LabEvent>& events) {
        std::vector<long long> out;
        for (const LabEvent& e : events) out.push_back(e.id);
        return out;
    };
    // Carries an open gap from one call to the next, so the calls below depend on their order.
    EventGap gap;
    EXPECT_EQ(ids(eventsInOrder(numbered({5, 6, 7}), 4, kT0, 10, gap)),
              (std::vector<long long>{5, 6, 7}));
    // 8 is an insert still open: 9 waits for it.
    EXPECT_EQ(ids(eventsInOrder(numbered({9, 10}), 7, kT0, 10, gap)), std::vector<long long>{});
    EXPECT_EQ(ids(eventsInOrder(numbered({8, 9, 10}), 7, kT0 + 1, 10, gap)),
              (std::vector<long long>{8, 9, 10}));
    // 12 never comes (rolled back): passed after the gap's time, not before.
    EXPECT_EQ(ids(eventsInOrder(numbered({11, 13}), 10, kT0 + 2, 10, gap)),
              std::vector<long long>{11});
    // The hole at 12 was first seen at kT0 + 2, so it is 9 seconds old here and reaches the limit
    // of 10 one second later.
    EXPECT_EQ(ids(eventsInOrder(numbered({13}), 11, kT0 + 11, 10, gap)), std::vector<long long>{});
    EXPECT_EQ(ids(eventsInOrder(numbered({13, 14}), 11, kT0 + 12, 10, gap)),
              (std::vector<long long>{13, 14}));
}

TEST(Follower, ARuleSeesOnlyItsWorkstationsAndChannels) {
    Rule some = rule("some", {AlertKind::TestEnd});
    // The pattern takes "lab-a:/w" but not "lab-b:/w"; with channel 1 required as well, only t1
    // passes both. The other rule sets neither list and gets all three events.
    some.workstations = {"lab-a:*"};
    some.channels = {1};
    Looks lab(rulesOf({some, rule("all", {AlertKind::TestEnd})}));
    EXPECT_EQ(lab.at(kT0, {lab.event(kT0, "test_ended", 1, "t1", "lab-a:/w"),
                           lab.event(kT0, "test_ended", 2, "t2", "lab-a:/w"),
                           lab.event(kT0, "test_ended", 1, "t3", "lab-b:/w")}),
              (Items{"some ended 1 t1", "all ended 1 t1", "all ended 2 t2", "all ended 1 t3"}));
}

}  // namespace
}  // namespace vez::alerts
