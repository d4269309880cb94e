#include "control/remote_control.h"

#include <gtest/gtest.h>

#include "control/request_journal.h"
#include "control_fixture.h"

namespace vez::testing {
namespace {

using control::JournalStep;
using control::RemoteControl;

RemoteControl allowing() {
    RemoteControl control;
    control.allowed = true;
    return control;
}

class RemoteControlTest : public ControlTest {
protected:
    std::vector<control::RemoteOutcome> tick() {
        return control::remoteControlTick(station, control);
    }
    void deliver(const control::RemoteRequest& r) { ASSERT_TRUE(control::writeRequest(dir(), r)); }
    // What the poll loop does with the start: the packets go out until the channel runs.
    void analyzerStarts(int channel) {
        station.channels[static_cast<std::size_t>(channel - 1)].mode = 11;
        station.requests.programRepeats = 0;
    }
    void analyzerIgnores() { station.requests.programRepeats = 0; }
    std::optional<control::JournalLine> outcome(long long id) {
        return control::readJournal(dir())[id].outcome;
    }

    RemoteControl control = allowing();
};

TEST_F(RemoteControlTest, AStartIsAcceptedThenDoneOnceTheChannelRuns) {
    deliver(start(7, 3));
    EXPECT_TRUE(tick().empty());
    EXPECT_EQ(station.requests.programRepeats, kProgramRepeats);
    EXPECT_FALSE(std::filesystem::exists(control::requestPath(dir(), 7)));
    EXPECT_EQ(control::readJournal(dir())[7].channel, 3);
    EXPECT_FALSE(outcome(7));

    analyzerStarts(3);
    const auto outcomes = tick();
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0].step, JournalStep::Done);
    EXPECT_EQ(outcome(7)->detail, "started on channel 3");
}

// The ingester wrote the request again (killed before it noted the delivery): the workstation
// takes nothing twice, in this process or the next.
TEST_F(RemoteControlTest, ARequestDeliveredAgainIsNotExecutedAgain) {
    deliver(start(7, 3));
    tick();
    analyzerStarts(3);
    tick();
    station.channels[2].mode = kModeIdle;  // the test ended meanwhile: the channel is free again
    station.programSet.programs[2].rawFileName.clear();
    for (int process = 0; process < 2; ++process) {
        std::filesystem::remove(dir() + "/cell-00000001.txt");
        std::filesystem::remove(dir() + "/cell-CLK.txt");
        deliver(start(7, 3));
        EXPECT_TRUE(tick().empty());
        EXPECT_EQ(station.requests.programRepeats, 0);
        EXPECT_FALSE(std::filesystem::exists(control::requestPath(dir(), 7)));
        control = allowing();
    }
}

// Killed after the start was accepted: the next process never sends it again; it watches the
// channel and says what the analyzer made of it.
TEST_F(RemoteControlTest, AStartAcceptedBeforeAKillIsWatchedNotSentAgain) {
    deliver(start(7, 3));
    tick();
    for (const bool ran : {true, false}) {
        SCOPED_TRACE(ran ? "the analyzer took it" : "it never reached the analyzer");
        Station fresh;
        fresh.app = station.app;
        fresh.device = station.device;
        for (ChannelState& ch : fresh.channels) ch.mode = kModeIdle;
        if (ran) fresh.channels[2].mode = 11;
        RemoteControl next = allowing();
        std::vector<control::RemoteOutcome> outcomes;
        for (int k = 0; k < control::kStartConfirmTicks && outcomes.empty(); ++k) {
            outcomes = control::remoteControlTick(fresh, next);
            EXPECT_EQ(fresh.requests.programRepeats, 0);
        }
        ASSERT_EQ(outcomes.size(), 1u);
        EXPECT_EQ(outcomes[0].id, 7);
        EXPECT_EQ(outcomes[0].step, ran ? JournalStep::Done : JournalStep::Refused);
        if (!ran) {
            EXPECT_EQ(outcomes[0].detail, "the analyzer did not start the program on channel 3");
        }
        if (ran) {
            // Its outcome is journaled: the other process's view would be the same; start anew.
            std::filesystem::remove(dir() + "/" + control::kJournalFileName);
            control::appendJournal(dir(), {7, JournalStep::Accepted, "3"}, false);
        }
    }
}

// One start in the air at a time: the analyzer takes the selected channel's program.
TEST_F(RemoteControlTest, ASecondStartWaitsForTheFirstsOutcome) {
    deliver(start(7, 3));
    deliver(start(8, 5, "other.txt"));
    tick();
    EXPECT_EQ(station.programSet.selected, 2);
    EXPECT_TRUE(std::filesystem::exists(control::requestPath(dir(), 8)));
    analyzerStarts(3);
    tick();
    EXPECT_EQ(station.programSet.selected, 4);
    EXPECT_EQ(station.requests.programRepeats, kProgramRepeats);
}

TEST_F(RemoteControlTest, ARefusalIsJournaledWithItsReasonAndTheFileGoes) {
    station.channels[2].mode = 11;
    deliver(start(7, 3));
    const auto outcomes = tick();
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0].step, JournalStep::Refused);
    EXPECT_NE(outcomes[0].detail.find("channel 3 is not free"), std::string::npos);
    EXPECT_EQ(outcome(7)->step, JournalStep::Refused);
    EXPECT_FALSE(std::filesystem::exists(control::requestPath(dir(), 7)));
}

TEST_F(RemoteControlTest, NothingIsTakenWhileRemoteControlIsNotAllowed) {
    control.allowed = false;
    deliver(start(7, 3));
    deliver(stop(8, 1));
    station.channels[0].mode = 11;
    const auto outcomes = tick();
    ASSERT_EQ(outcomes.size(), 2u);
    for (const auto& o : outcomes) {
        EXPECT_EQ(o.step, JournalStep::Refused);
        EXPECT_EQ(o.detail, "remote control is not allowed on this workstation");
    }
    EXPECT_EQ(station.requests.programRepeats, 0);
    EXPECT_EQ(station.channels[0].stopRepeats, 0);
}

// A stop is obeyed whatever the channel does; the operator may be editing it.
TEST_F(RemoteControlTest, AStopIsAlwaysObeyed) {
    station.channels[4].mode = 11;
    station.programSet.selected = 4;
    station.editor.controls.cyclesText = "99";
    deliver(stop(9, 5));
    deliver(stop(10, 6));
    const auto outcomes = tick();
    ASSERT_EQ(outcomes.size(), 2u);
    EXPECT_EQ(outcomes[0].detail, "stopped channel 5");
    EXPECT_EQ(outcomes[1].detail, "channel 6 was idle");
    EXPECT_EQ(station.channels[4].stopRepeats, kStopRepeats);
    EXPECT_EQ(station.channels[5].stopRepeats, 0);
}

// While the analyzer's state is unknown (link down, no status yet) a start and a stop wait in
// the inbox: whether a channel is free or runs is the analyzer's to say.
TEST_F(RemoteControlTest, RequestsWaitForTheAnalyzersState) {
    station.device.linkUp = false;
    station.channels[3].mode = 0;
    deliver(start(7, 3));
    deliver(stop(8, 4));
    EXPECT_TRUE(tick().empty());
    EXPECT_TRUE(std::filesystem::exists(control::requestPath(dir(), 7)));
    EXPECT_TRUE(std::filesystem::exists(control::requestPath(dir(), 8)));
    EXPECT_EQ(station.channels[3].stopRepeats, 0);
    station.device.linkUp = true;
    station.channels[3].mode = kModeIdle;
    const auto outcomes = tick();
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0].detail, "channel 4 was idle");
    EXPECT_EQ(station.requests.programRepeats, kProgramRepeats);
}

TEST_F(RemoteControlTest, AStopForAChannelTheAnalyzerDoesNotHaveIsRefused) {
    station.device.deviceType = 20;  // VUR-02
    deliver(stop(8, 3));
    const auto outcomes = tick();
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0].step, JournalStep::Refused);
    EXPECT_EQ(outcomes[0].detail, "the analyzer has no channel 3");
    EXPECT_EQ(station.channels[2].stopRepeats, 0);
}

TEST_F(RemoteControlTest, ARequestThatDoesNotReadIsRefused) {
    std::filesystem::create_directories(control::inboxDir(dir()));
    std::ofstream(control::requestPath(dir(), 4)) << "VEZ request 1\nid\t4\n";
    const auto outcomes = tick();
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0].detail, "the request does not read");
}

// Records wait in the analyzer for a moment at every stored point while tests run: a start waits
// for them to be taken, and is refused by the operator's rule only when they stay.
TEST_F(RemoteControlTest, AStartWaitsAMomentForTheAnalyzersMemoryToEmpty) {
    station.device.recordsWaiting = 3;
    deliver(start(7, 3));
    deliver(start(8, 4, "other.txt"));
    EXPECT_TRUE(tick().empty());
    station.device.recordsWaiting = 0;
    tick();
    EXPECT_EQ(station.programSet.selected, 2);
    EXPECT_EQ(station.requests.programRepeats, kProgramRepeats);

    analyzerStarts(3);
    station.device.recordsWaiting = 3;
    std::vector<control::RemoteOutcome> outcomes;
    for (int k = 0; k <= control::kRecordsWaitTicks + 1; ++k) {
        for (const auto& o : tick()) outcomes.push_back(o);
    }
    ASSERT_EQ(outcomes.size(), 2u);
    EXPECT_EQ(outcomes[0].detail, "started on channel 3");
    EXPECT_EQ(outcomes[1].id, 8);
    EXPECT_NE(outcomes[1].detail.find("no records waiting"), std::string::npos);
}

// A journal line naming no channel of the station (edited by hand) is not watched: nothing past
// the eight channels is ever looked at.
TEST_F(RemoteControlTest, AnAcceptedStartOfNoChannelIsNotWatched) {
    ASSERT_TRUE(control::appendJournal(dir(), {5, JournalStep::Accepted, "99"}, false));
    ASSERT_TRUE(control::appendJournal(dir(), {6, JournalStep::Accepted, "0"}, false));
    for (int k = 0; k <= control::kStartConfirmTicks; ++k) EXPECT_TRUE(tick().empty());
    EXPECT_TRUE(control.pending.empty());
}

}  // namespace
}  // namespace vez::testing
