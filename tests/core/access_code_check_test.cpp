// The password field compared with the access code away from the window's thread.

#include "core/access_code_check.h"

#include <gtest/gtest.h>

#include <thread>

#include "core/access_code.h"
#include "held_comparisons.h"

namespace vez::testing {
namespace {

class AccessCodeCheckTest : public ::testing::Test {
protected:
    void SetUp() override { s.service.accessCodeHash = hashAccessCode("4711"); }
    Station s;
    HeldComparisons comparisons;
};

TEST_F(AccessCodeCheckTest, TypingLeavesTheComparisonToTheRunnerAndNeverWaitsForIt) {
    AccessCodeCheck check(comparisons.runner());
    check.typed(s, "4711");
    ASSERT_EQ(comparisons.held.size(), 1u) << "compared on the typing thread";
    check.collect(s);
    EXPECT_FALSE(s.serviceRun.serviceUnlocked) << "the comparison has not run yet";
    comparisons.runOldest();
    check.collect(s);
    EXPECT_TRUE(s.serviceRun.serviceUnlocked);
    check.typed(s, "");
    EXPECT_TRUE(comparisons.held.empty()) << "nothing is compared once unlocked";
}

// Keystrokes come faster than comparisons: the text typed last is compared after the one
// under way, the ones between are never compared.
TEST_F(AccessCodeCheckTest, ATextTypedDuringAComparisonIsComparedNextAndOnlyTheLatest) {
    AccessCodeCheck check(comparisons.runner());
    const struct {
        const char* typed;
        bool runOne;       // a comparison ends before the next refresh
        std::size_t held;  // comparisons started and not run after it
        bool unlocked;
    } steps[] = {
        {"4", false, 1, false},   {"47", false, 1, false}, {"471", false, 1, false},
        {"4711", true, 1, false},  // "4" ended: "4711" starts, "47" and "471" never do
        {"", true, 0, true},       // "4711" ended, "" came too late to matter
    };
    for (const auto& step : steps) {
        check.typed(s, step.typed);
        if (step.runOne) comparisons.runOldest();
        check.collect(s);
        EXPECT_EQ(comparisons.held.size(), step.held) << step.typed;
        EXPECT_EQ(s.serviceRun.serviceUnlocked, step.unlocked) << step.typed;
    }
}

TEST_F(AccessCodeCheckTest, AWrongCodeStaysLockedAndWithoutAStoredHashTheDefaultCodeIsPlain) {
    AccessCodeCheck check(comparisons.runner());
    check.typed(s, kDefaultAccessCode);
    comparisons.runOldest();
    check.collect(s);
    EXPECT_FALSE(s.serviceRun.serviceUnlocked) << "the stored code is another";

    Station fresh;  // no settings saved yet: no hash
    AccessCodeCheck plain(comparisons.runner());
    plain.typed(fresh, "0000");
    plain.typed(fresh, kDefaultAccessCode);
    EXPECT_TRUE(comparisons.held.empty()) << "nothing slow to compare";
    plain.collect(fresh);
    EXPECT_TRUE(fresh.serviceRun.serviceUnlocked);
}

TEST_F(AccessCodeCheckTest, AStoredHashThatDoesNotReadLeavesTheDefaultCode) {
    s.service.accessCodeHash = "not a hash";
    AccessCodeCheck check(comparisons.runner());
    check.typed(s, kDefaultAccessCode);
    comparisons.runOldest();
    check.collect(s);
    EXPECT_TRUE(s.serviceRun.serviceUnlocked);
}

// On a thread of its own, as in the window: the test waits for that thread to end, not for
// time.
TEST_F(AccessCodeCheckTest, AComparisonOnAThreadOfItsOwnUnlocksOnceItEnded) {
    std::thread::id comparedOn;
    std::thread worker;
    AccessCodeCheck check([&](std::function<bool()> compare) {
        std::packaged_task<bool()> task([&comparedOn, compare = std::move(compare)] {
            comparedOn = std::this_thread::get_id();
            return compare();
        });
        std::future<bool> done = task.get_future();
        worker = std::thread(std::move(task));
        return done;
    });
    check.typed(s, "4711");
    ASSERT_TRUE(worker.joinable());
    worker.join();
    check.collect(s);
    EXPECT_TRUE(s.serviceRun.serviceUnlocked);
    EXPECT_NE(comparedOn, std::this_thread::get_id());
}

}  // namespace
}  // namespace vez::testing
