// The demonstration's steps, on a clock the test drives.

#include "ui/demo_script.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace vez::ui::test {
namespace {

using State = DemoScript::State;

// Each step's time ran from an earlier moment than its own wait's beginning: a slow action
// (screenshots under Xvfb) or a long run before it took from it, and the demonstration failed
// while the analyzer was still on time. A step waits its own time from when the step before
// it finished acting.
TEST(DemoScript, DemoStepsTimedOutFromTheDemosStart) {
    bool connected = false, stopped = false;
    std::vector<std::string> began;
    DemoScript script({{"connect", [&] { return connected; }, 20000, [] {}},
                       {"stop", [&] { return stopped; }, 60000, [] {}}},
                      [&](const std::string& what) { began.push_back(what); });
    EXPECT_EQ(script.tick(0), State::Running);
    EXPECT_EQ(script.tick(19000), State::Running);
    connected = true;
    EXPECT_EQ(script.tick(19500), State::Running);  // "connect" acts: its action takes 70 s
    EXPECT_EQ(began, std::vector<std::string>{"connect"});
    EXPECT_EQ(script.tick(89500), State::Running) << "the wait for the stop begins here";
    EXPECT_EQ(script.tick(89500 + 60000), State::Running);
    EXPECT_EQ(script.tick(89500 + 60001), State::Failed);
    EXPECT_EQ(script.failure(), "timed out: stop");
    EXPECT_EQ(script.tick(200000), State::Failed);
}

TEST(DemoScript, EndsAfterTheLastActionAndFailsWithWhatAStepThrows) {
    int acted = 0;
    DemoScript done({{"a", [] { return true; }, 0, [&] { ++acted; }},
                     {"b", [] { return true; }, 0, [&] { ++acted; }}},
                    {});
    EXPECT_EQ(done.tick(0), State::Running);
    EXPECT_EQ(done.tick(100), State::Done);
    EXPECT_EQ(done.tick(200), State::Done);
    EXPECT_EQ(acted, 2);

    DemoScript thrown(
        {{"start", [] { return true; }, 0, [] { throw std::runtime_error("cannot start"); }}}, {});
    EXPECT_EQ(thrown.tick(0), State::Failed);
    EXPECT_EQ(thrown.failure(), "cannot start");
}

}  // namespace
}  // namespace vez::ui::test
