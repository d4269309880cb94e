/*
 * Writes remote requests, journal lines and the remote-control switch to disk and reads them back.
 * A request becomes text, then a file in the inbox, whose listing yields ids; the text parses back
 * to a request only when it is whole. The journal gathers its lines by request id, and the switch
 * is a small file of its own. Some tests write files by hand, to stand for what an interrupted or
 * foreign writer leaves behind.
 */
#include "control/request_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "control/remote_allowed.h"
#include "control/request_journal.h"
#include "control_fixture.h"

namespace vez::testing {
namespace {

using control::JournalStep;
using control::RemoteRequest;

TEST_F(ControlTest, ARequestFileCarriesTheProgramsBytesAsTheyAre) {
    const RemoteRequest r = start(17, 3);
    ASSERT_TRUE(control::writeRequest(dir(), r));
    // Opened as binary, since text mode on Windows turns CR LF into LF and the program compared
    // below would lose bytes.
    std::ifstream in(control::requestPath(dir(), 17), std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const auto back = control::parseRequest(text);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->id, 17);
    EXPECT_EQ(back->channel, 3);
    EXPECT_EQ(back->action, control::RequestAction::Start);
    EXPECT_EQ(back->requestedBy, "ivanova");
    EXPECT_EQ(back->objectName, "NMC 18650 #12");
    EXPECT_EQ(back->resultFile, "cell.txt");
    EXPECT_EQ(back->program, exampleProgram());  // CP1251 and CR LF untouched
    EXPECT_EQ(control::inboxIds(dir()), std::vector<long long>{17});
}

// A tab parts a field's name from its value and a line feed ends the line, so a text holding
// either could not be read back as it was. The refused write leaves no file in the inbox.
TEST_F(ControlTest, TextsTheFormatCannotCarryAreNotWritten) {
    RemoteRequest r = start(5, 1);
    r.objectName = "two\nlines";
    EXPECT_FALSE(control::requestText(r));
    r.objectName = "tab\there";
    EXPECT_FALSE(control::writeRequest(dir(), r));
    EXPECT_TRUE(control::inboxIds(dir()).empty());
}

// A request cut short, longer than it says, or with a field unknown, does not read: the
// workstation must never take part of a request for a whole one.
TEST_F(ControlTest, DamagedRequestsDoNotRead) {
    // The undamaged text has to read first, or the cases below could be refused for a reason they
    // all share.
    const std::string good = *control::requestText(start(9, 2));
    ASSERT_TRUE(control::parseRequest(good));
    // The replaced lengths count the tab as one character: "id\t9" is 4 and "action\tstart" is 12,
    // so nothing but the named field changes.
    const std::string cases[] = {
        good.substr(0, good.size() - 1),
        good + "x",
        good.substr(0, good.find("program\t")),
        "VEZ request 2\n" + good.substr(good.find('\n') + 1),
        std::string(good).replace(good.find("action\tstart"), 12, "action\tpause"),
        std::string(good).replace(good.find("id\t9"), 4, "id\t-9"),
        std::string(good).replace(good.find("object"), 6, "objekt"),
    };
    for (const std::string& text : cases) EXPECT_FALSE(control::parseRequest(text)) << text;
}

TEST_F(ControlTest, OnlyWholeRequestFilesAreInTheInbox) {
    ASSERT_TRUE(control::writeRequest(dir(), start(12, 1)));
    ASSERT_TRUE(control::writeRequest(dir(), stop(3, 1)));
    std::ofstream(control::requestPath(dir(), 20) + ".tmp") << "half";
    std::ofstream(control::inboxDir(dir()) + "/notes.req") << "x";
    // A request path with .tmp after it and a name without a number are passed over. The ids come
    // sorted: 3 stands before 12 although it was written later.
    EXPECT_EQ(control::inboxIds(dir()), (std::vector<long long>{3, 12}));
}

TEST_F(ControlTest, TheJournalKeepsTheFirstOutcomeAndSkipsALineCutShort) {
    ASSERT_TRUE(control::appendJournal(dir(), {4, JournalStep::Accepted, "2"}, false));
    ASSERT_TRUE(
        control::appendJournal(dir(), {4, JournalStep::Done, "started on channel 2"}, false));
    // Done was recorded first, so this later refusal must not replace it as the outcome of request
    // 4.
    ASSERT_TRUE(control::appendJournal(dir(), {4, JournalStep::Refused, "later"}, false));
    ASSERT_TRUE(control::appendJournal(dir(), {6, JournalStep::Accepted, "5"}, false));
    // A write that a kill cut short.
    std::ofstream(scratch.path() / control::kJournalFileName, std::ios::app) << "7\trefu";
    auto records = control::readJournal(dir());
    ASSERT_EQ(records.size(), 2u);
    // The channel comes from the detail of the accepted line, "2" here. Request 6 has such a line
    // and nothing after it, so it has a channel but no outcome.
    EXPECT_EQ(records[4].channel, 2);
    ASSERT_TRUE(records[4].outcome);
    EXPECT_EQ(records[4].outcome->step, JournalStep::Done);
    EXPECT_EQ(records[6].channel, 5);
    EXPECT_FALSE(records[6].outcome);
    // The next line starts on a line of its own, and the one cut short stays unread.
    ASSERT_TRUE(control::appendJournal(dir(), {7, JournalStep::Refused, "why"}, false));
    records = control::readJournal(dir());
    ASSERT_TRUE(records[7].outcome);
    EXPECT_EQ(records[7].outcome->detail, "why");
}

// Off until allowed: no file, or one that does not say so, is off.
TEST_F(ControlTest, RemoteControlIsOffUnlessItsFileSaysAllowed) {
    EXPECT_FALSE(control::readRemoteAllowed(dir()));
    ASSERT_TRUE(control::writeRemoteAllowed(dir(), true));
    EXPECT_TRUE(control::readRemoteAllowed(dir()));
    ASSERT_TRUE(control::writeRemoteAllowed(dir(), false));
    EXPECT_FALSE(control::readRemoteAllowed(dir()));
    // Opening the stream truncates the file, so this line is all it holds. A value that is only
    // the beginning of the right word leaves control off.
    std::ofstream(scratch.path() / control::kRemoteControlFileName) << "remote_control\tallow";
    EXPECT_FALSE(control::readRemoteAllowed(dir()));
}

}  // namespace
}  // namespace vez::testing
