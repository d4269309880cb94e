// The live state file and the events log beside Settings.bin, which the lab's ingester reads.
#include "recording/live_state_file.h"

#include <gtest/gtest.h>

#include <fstream>

#include "comma_locale.h"
#include "recording/checkpoint.h"
#include "recording_fixture.h"

namespace vez {
namespace {

using testing::RecordingTest;

// Points the station's settings directory at the test's own directory, so that a tick leaves its
// state file and its log where the helpers can read them back.
class LiveStateFile : public RecordingTest {
protected:
    void SetUp() override {
        RecordingTest::SetUp();
        station.app.settingsDir = dir_.string();
        station.app.syncWrites = false;
    }
    std::string fileText(const char* name) const { return fileBytes(name); }
    // Keeps the lines that parseEventLine accepts and passes over the rest silently, so the size
    // counts readable events, not lines. A missing log gives an empty list.
    std::vector<LiveEvent> loggedEvents() const {
        std::vector<LiveEvent> events;
        std::ifstream in(dir_ / kEventsFileName);
        for (std::string line; std::getline(in, line);) {
            if (auto e = parseEventLine(line)) events.push_back(*e);
        }
        return events;
    }
    std::vector<std::string> loggedKinds() const {
        std::vector<std::string> kinds;
        for (const LiveEvent& e : loggedEvents()) kinds.push_back(e.kind);
        return kinds;
    }
};

// Channel index 2 carries the awkward values: a tab inside the path, Cyrillic text and figures
// with many decimals. The tests below also rely on the raised link and on this channel's scheme
// being "slave".
LiveState sampleState() {
    LiveState s;
    s.at = "2024-02-01T10:00:00.250Z";
    s.workstation = "lab-pc:/srv/vez";
    s.model = "DUR-08";
    s.address = "192.168.0.7";
    s.channels = 8;
    s.linkUp = true;
    s.recordsWaiting = 1234;
    s.memoryHalfFull = true;
    s.writingBlockedSince = "01.02.2024 09:59:58";
    s.events = 17;
    s.channel[2] = {22, 4000000, 12, 4.19975, -0.0123456789, 0.0312, "/data/cell\tone.txt",
                    "Завершено пользователем: 01.02.2024 10:00:00", "slave"};
    return s;
}

TEST(LiveStateText, ReadsBackWhatItWroteUnderACommaLocale) {
    testing::CommaLocale comma;
    // Without a locale that really uses the comma the test would prove nothing, so it stops here
    // if none could be set.
    ASSERT_TRUE(comma.active());
    const LiveState s = sampleState();
    const std::string text = liveStateText(s);
    // The comma locale would print 4,19975; the file must keep the point whatever the locale of
    // the process that writes it.
    EXPECT_NE(text.find("4.19975"), std::string::npos) << text;
    const auto back = parseLiveState(text);
    ASSERT_TRUE(back.has_value()) << text;
    EXPECT_EQ(back->at, s.at);
    EXPECT_EQ(back->workstation, s.workstation);
    EXPECT_EQ(back->model, s.model);
    EXPECT_EQ(back->address, s.address);
    EXPECT_EQ(back->channels, 8);
    EXPECT_TRUE(back->linkUp);
    EXPECT_EQ(back->recordsWaiting, 1234u);
    EXPECT_TRUE(back->memoryHalfFull);
    EXPECT_EQ(back->writingBlockedSince, s.writingBlockedSince);
    EXPECT_EQ(back->events, 17);
    const LiveChannel& ch = back->channel[2];
    EXPECT_EQ(ch.mode, 22);
    EXPECT_EQ(ch.cycle, 4000000u);
    EXPECT_EQ(ch.step, 12);
    // Compared exactly, not nearly: the text has to carry enough digits to give back the same
    // double.
    EXPECT_EQ(ch.voltage, 4.19975);
    EXPECT_EQ(ch.current, -0.0123456789);
    EXPECT_EQ(ch.esr, 0.0312);
    // A tab would split the line: it becomes a blank.
    EXPECT_EQ(ch.test, "/data/cell one.txt");
    EXPECT_EQ(ch.endText, s.channel[2].endText);
    EXPECT_EQ(ch.scheme, "slave");
}

// A state file written before the channels' schemes were said still reads, without them.
TEST(LiveStateText, AFileWithoutTheSchemesReadsWithNone) {
    std::string text = liveStateText(sampleState());
    for (std::size_t at = 0; (at = text.find("\tslave\n", at)) != std::string::npos;) {
        // Six characters are the tab and "slave"; the line end stays, so the channel's line now
        // ends with its end text.
        text.erase(at, 6);
    }
    // The channels without a scheme end in an empty field, which is one tab before the line end.
    // Just that tab goes: after "\t\t\n" has lost one, the search goes on from the line end, so an
    // empty field before it keeps its own tab.
    for (std::size_t at = 0; (at = text.find("\t\n", at)) != std::string::npos;) text.erase(at, 1);
    const auto back = parseLiveState(text);
    ASSERT_TRUE(back.has_value()) << text;
    EXPECT_EQ(back->channel[2].scheme, "");
    EXPECT_EQ(back->channel[2].endText, sampleState().channel[2].endText);
}

// Only an idle master or single channel may take a start: the lab sees which is which.
TEST(LiveStateText, EachChannelsPlaceInItsGroup) {
    Station station;
    // Channels that are not master belong to the nearest master before them, so indexes 2 and 3
    // join index 1. That one reads "master" because slaves follow it, while a master with no
    // slaves reads "single".
    station.programSet.programs[2].master = false;
    station.programSet.programs[3].master = false;
    const LiveState s = liveStateOf(station, "ws", "now");
    const std::vector<std::string> expected = {"single", "master", "slave", "slave",
                                               "single", "single", "single", "single"};
    for (int c = 0; c < kChannels; ++c) {
        const auto ci = static_cast<std::size_t>(c);
        EXPECT_EQ(s.channel[ci].scheme, expected[ci]) << c + 1;
    }
}

TEST(LiveStateText, RefusesWhatItDidNotWriteWhole) {
    const std::string text = liveStateText(sampleState());
    // Each text spoils a good one in one way. The other heading is 16 characters long and replaces
    // as many. The last case needs the sample's link to be up, since replace would throw if
    // "link\t1" were not found.
    const std::vector<std::string> broken = {
        "",
        text.substr(0, text.size() - 1),                     // the last line end is missing
        text.substr(0, text.find("channel\t8")),             // a channel short
        "VEZ live state 2" + text.substr(16),                // another format
        text + "surprise\t1\n",                              // a key it does not know
        std::string(text).replace(text.find("link\t1"), 6, "link\tx"),
    };
    for (const std::string& t : broken) EXPECT_FALSE(parseLiveState(t).has_value()) << t;
}

// The order does not depend on which field was changed first: link, writing, memory, then the
// channels. Within a channel a stop comes before the end of the test, and the end of one test
// before the start of another.
TEST(LiveEvents, EachChangeBetweenTwoStatesIsOneEventInAFixedOrder) {
    struct Case {
        const char* what;
        // A plain function pointer, so the lambdas in the table cannot capture anything; they work
        // on the state they are given.
        void (*change)(LiveState&);
        std::vector<std::string> kinds;
        std::string detail;  // of the first event
    };
    const std::vector<Case> cases = {
        {"nothing", [](LiveState&) {}, {}, ""},
        {"figures", [](LiveState& s) { s.channel[0].voltage = 3.0; s.recordsWaiting = 9; }, {}, ""},
        {"link lost", [](LiveState& s) { s.linkUp = false; }, {"link_lost"}, "192.168.0.7"},
        {"writing blocked",
         [](LiveState& s) { s.writingBlockedSince = "01.02.2024 10:00:00"; },
         {"writing_blocked"}, "since 01.02.2024 10:00:00"},
        {"memory", [](LiveState& s) { s.memoryHalfFull = true; }, {"memory_above_half"},
         "records waiting 0"},
        {"test started", [](LiveState& s) { s.channel[3].test = "/d/b.txt"; }, {"test_started"},
         "/d/b.txt"},
        {"test ended", [](LiveState& s) { s.channel[0].test.clear(); }, {"test_ended"},
         "/d/a.txt"},
        {"stopped", [](LiveState& s) { s.channel[0].endText = "Завершено пользователем: x"; },
         {"test_stopped"}, "Завершено пользователем: x"},
        {"stopped and ended within the second",
         [](LiveState& s) {
             // Both fields change between the same two states, so one comparison has to yield two
             // events. The first is the stop, hence the end text as the expected detail and not
             // the path.
             s.channel[0].test.clear();
             s.channel[0].endText = "Завершено пользователем: x";
         },
         {"test_stopped", "test_ended"}, "Завершено пользователем: x"},
        {"another test in the same second",
         [](LiveState& s) { s.channel[0].test = "/d/c.txt"; }, {"test_ended", "test_started"},
         "/d/a.txt"},
        {"all at once",
         [](LiveState& s) {
             s.linkUp = false;
             s.writingBlockedSince = "x";
             s.memoryHalfFull = true;
             s.channel[7].test = "/d/h.txt";
         },
         {"link_lost", "writing_blocked", "memory_above_half", "test_started"}, "192.168.0.7"},
    };
    for (const Case& c : cases) {
        LiveState before;
        before.address = "192.168.0.7";
        before.linkUp = true;
        before.events = 41;
        before.channel[0].test = "/d/a.txt";
        // Starts as a copy, so apart from the time a case differs from the base state only in what
        // its change sets.
        LiveState now = before;
        now.at = "later";
        c.change(now);
        const auto events = liveEvents(before, now);
        std::vector<std::string> kinds;
        for (const LiveEvent& e : events) kinds.push_back(e.kind);
        EXPECT_EQ(kinds, c.kinds) << c.what;
        for (std::size_t k = 0; k < events.size(); ++k) {
            // Numbering goes on from the count in the earlier state: with 41 events before, the
            // first new one is 42 and a second one 43. The time comes from the later state.
            EXPECT_EQ(events[k].number, 42 + static_cast<long long>(k)) << c.what;
            EXPECT_EQ(events[k].at, "later") << c.what;
        }
        // The cases without events have no first detail to look at.
        if (!events.empty()) {
            EXPECT_EQ(events[0].detail, c.detail) << c.what;
        }
    }
    // The other way round: what came back.
    LiveState down, up;
    // The rest rests on the defaults of LiveState: the link of "down" is lost, and "up" has no
    // blocking time and its memory is below half. So the three conditions all change back at once.
    up.linkUp = true;
    down.writingBlockedSince = "01.02.2024 09:00:00";
    down.memoryHalfFull = true;
    std::vector<std::string> kinds;
    for (const LiveEvent& e : liveEvents(down, up)) kinds.push_back(e.kind);
    EXPECT_EQ(kinds, (std::vector<std::string>{"link_restored", "writing_resumed",
                                                "memory_below_half"}));
}

TEST(LiveEvents, LinesReadBackAndDamagedOnesDoNot) {
    // The tab in the detail would make a field too many; like the tab in a state file's path it is
    // written as a blank.
    const LiveEvent e{7, "2024-02-01T10:00:00.000Z", 3, "test_stopped", "Завершено\tпользователем"};
    const auto back = parseEventLine(eventLine(e));
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->number, 7);
    EXPECT_EQ(back->channel, 3);
    EXPECT_EQ(back->kind, "test_stopped");
    EXPECT_EQ(back->detail, "Завершено пользователем");
    // In turn: an empty line, a field too few, a number that does not read, number 0, channel 9
    // where there are eight, an empty time and an empty kind.
    for (const char* bad : {"", "7\tat\t3\tkind", "x\tat\t3\tkind\td", "0\tat\t3\tkind\td",
                            "7\tat\t9\tkind\td", "7\t\t3\tkind\td", "7\tat\t3\t\td"}) {
        EXPECT_FALSE(parseEventLine(bad).has_value()) << bad;
    }
}

TEST_F(LiveStateFile, TheTickWritesThePanelsAndLogsWhatChangedSinceTheLastSecond) {
    station.device.linkUp = true;
    station.channels[0].mode = 11;
    station.channels[0].voltage = 3.7;
    liveStateTick(station);
    auto state = parseLiveState(fileText(kLiveStateFileName));
    ASSERT_TRUE(state.has_value());
    EXPECT_EQ(state->model, "DUR-08");
    EXPECT_EQ(state->channels, 8);
    EXPECT_EQ(state->workstation, workstationName(dir_.string()));
    EXPECT_EQ(state->channel[0].voltage, 3.7);
    // The first state of the directory is compared with nothing running.
    EXPECT_EQ(loggedKinds(), std::vector<std::string>{"link_restored"});
    EXPECT_EQ(state->events, 1);

    // A test is started: it runs once the analyzer left idle (the hold is let go).
    chooseAndStart();
    liveStateTick(station);
    // Starting alone logs nothing: while the hold is on, the state does not show the test as
    // running, so the log stays at one event.
    EXPECT_EQ(loggedEvents().size(), 1u) << "chosen and started, the analyzer not yet running";
    station.channels[0].holdFinalise = false;
    // The link is dropped in the same second as the hold is let go, so this tick has two changes
    // to log and must put the link first.
    station.device.linkUp = false;
    liveStateTick(station);
    EXPECT_EQ(loggedKinds(),
              (std::vector<std::string>{"link_restored", "link_lost", "test_started"}));
    EXPECT_EQ(loggedEvents().back().detail, path("cell.txt"));
    // The log counts channels from 1, so index 0 of the station is channel 1 here.
    EXPECT_EQ(loggedEvents().back().channel, 1);
    EXPECT_EQ(parseLiveState(fileText(kLiveStateFileName))->events, 3);
    liveStateTick(station);
    EXPECT_EQ(loggedEvents().size(), 3u) << "nothing changed";

    // Stopped by the operator and ended within the same second: both said, the stop first.
    station.device.linkUp = true;
    stopTest(station, 0, "01.02.2024 10:05:00");
    // The idle mode lets finishIdleChannels end the stopped test before the tick, so that one tick
    // sees the stop and the end together.
    station.channels[0].mode = kModeIdle;
    finishIdleChannels(station);
    liveStateTick(station);
    const auto events = loggedEvents();
    ASSERT_EQ(events.size(), 6u);
    EXPECT_EQ(events[3].kind, "link_restored");
    EXPECT_EQ(events[4].kind, "test_stopped");
    EXPECT_EQ(events[4].detail, "Завершено пользователем: 01.02.2024 10:05:00");
    EXPECT_EQ(events[5].kind, "test_ended");
    // Numbers have no gaps across the ticks: index 0 holds event 1 and index 5 event 6.
    for (std::size_t k = 0; k < events.size(); ++k) EXPECT_EQ(events[k].number, long(k) + 1);
}

// A workstation killed after it appended an event but before the state file said so finds
// the same change again after its restart: the log keeps it once.
TEST_F(LiveStateFile, AnEventLoggedBeforeAKillIsNotLoggedAgainAfterTheRestart) {
    station.device.linkUp = true;
    liveStateTick(station);
    // Taken while the count is 1, before the lost link is logged as event 2.
    const std::string stateBefore = fileText(kLiveStateFileName);
    station.device.linkUp = false;
    liveStateTick(station);
    ASSERT_EQ(loggedKinds(), (std::vector<std::string>{"link_restored", "link_lost"}));
    // The kill: the state file as it was before the event.
    std::ofstream(dir_ / kLiveStateFileName, std::ios::binary) << stateBefore;
    // Against the older state two changes show: the lost link, which the log already holds as
    // event 2, and the blocked writing, which is new. Only the second may be appended, and it
    // takes number 3.
    station.views.writingBlockedSince = "01.02.2024 10:00:00";
    liveStateTick(station);
    EXPECT_EQ(loggedKinds(),
              (std::vector<std::string>{"link_restored", "link_lost", "writing_blocked"}));
    EXPECT_EQ(loggedEvents().back().number, 3);
    EXPECT_EQ(parseLiveState(fileText(kLiveStateFileName))->events, 3);
}

TEST_F(LiveStateFile, NumbersGoOnAfterALostStateFileAndAPartLineEndsUpOnItsOwn) {
    station.device.linkUp = true;
    liveStateTick(station);
    station.device.linkUp = false;
    liveStateTick(station);
    std::filesystem::remove(dir_ / kLiveStateFileName);
    // A write cut short by a power cut.
    std::ofstream(dir_ / kEventsFileName, std::ios::binary | std::ios::app) << "3\t2024-02";
    liveStateTick(station);
    // With the state file gone the tick compares with nothing running and a lost link, which is
    // just what the station has, so no event arises. The count of 2 can then come only from the
    // log, whose part line does not count.
    EXPECT_EQ(parseLiveState(fileText(kLiveStateFileName))->events, 2) << "from the log";
    station.device.linkUp = true;
    liveStateTick(station);
    const auto events = loggedEvents();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[2].kind, "link_restored");
    // The part line also begins with 3 but has too few fields to be an event, so that number is
    // still free.
    EXPECT_EQ(events[2].number, 3);
    // The part line has to be closed with a line end before event 3 is appended. Otherwise the two
    // would run together and the new event would not read back either.
    EXPECT_NE(fileText(kEventsFileName).find("\t2024-02\n3\t"), std::string::npos)
        << fileText(kEventsFileName);
}

TEST_F(LiveStateFile, NothingIsWrittenWithoutASettingsDirectory) {
    // An empty directory turns both files off; the tick must still return normally.
    station.app.settingsDir.clear();
    liveStateTick(station);
    EXPECT_FALSE(exists(kLiveStateFileName));
    EXPECT_FALSE(exists(kEventsFileName));
}

TEST_F(LiveStateFile, TheCheckpointTellsAReaderWhichFilesAndHowMuchOfThemAreFinal) {
    // Nothing has been recorded yet, so there is no checkpoint to read and the answer is nullopt,
    // not a list of empty entries.
    EXPECT_FALSE(readCommittedFiles(dir_.string()).has_value());
    chooseAndStart();
    feed(1, 0, 11, 1.0, 3.9, -1.0);
    const auto files = readCommittedFiles(dir_.string());
    ASSERT_TRUE(files.has_value());
    const CommittedFiles& ch1 = (*files)[0];
    EXPECT_EQ(ch1.rawFileName, path("cell-00000001.txt"));
    EXPECT_EQ(ch1.clkFileName, path("cell-CLK.txt"));
    // Once the point has been fed, the committed sizes equal the lengths of the files, so a reader
    // may take all of their bytes as final.
    EXPECT_EQ(ch1.rawSize, static_cast<std::intmax_t>(fileBytes("cell-00000001.txt").size()));
    EXPECT_EQ(ch1.clkSize, static_cast<std::intmax_t>(fileBytes("cell-CLK.txt").size()));
    EXPECT_TRUE((*files)[1].rawFileName.empty());
    // A channel without files has the size -1, which keeps it apart from one whose file is there
    // but holds 0 bytes.
    EXPECT_EQ((*files)[1].rawSize, -1);
}

}  // namespace
}  // namespace vez
