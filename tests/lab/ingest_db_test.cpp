// The ingester's library against a real PostgreSQL and the real recording code in one process:
// exactly once across the workstation's and the ingester's restarts, files cut back or written
// anew, names reused by a new test, the live state and the events.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include "file_text.h"
#include "lab/dashboard_queries.h"
#include "lab/ingester.h"
#include "lab/point_tiles.h"
#include "lab/stored_test.h"
#include "lab_fixture.h"
#include "recording/raw_columns.h"
#include "recording/time_field.h"

namespace vez::testing {
namespace {

namespace fs = std::filesystem;

std::string bytesOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void appendBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::app) << bytes;
}

using IngestDb = LabTest;

// What a workstation killed within a frame leaves: lines in the file that the checkpoint does not
// commit. The ingester must not take them; the restarted workstation cuts them, the analyzer sends
// the frame again, and its lines are taken once.
TEST_F(IngestDb, ARunningTestIsReadUpToItsCheckpointAndEachLineOnceAcrossRestarts) {
    chooseAndStart();
    feedCycle(1, 20);
    ingest();
    expectSame(*pg, testName());
    feedCycle(2, 8);
    const std::string part = currentPart();
    const std::string last =
        bytesOf(part).substr(bytesOf(part).rfind("\r\n", bytesOf(part).size() - 3) + 2);
    // The killed frame's line: the step's next point, written but not committed.
    std::string uncommitted = last;
    uncommitted.replace(kTimeColumn.pos, kTimeColumn.len, formatTimeField(90.0, 0));
    appendBytes(part, uncommitted);
    ingest();
    TestTally t = compareTest(*pg, testName());
    EXPECT_EQ(t.raw.missing, 1) << "the uncommitted line is not taken: " << describe(t.raw);
    EXPECT_EQ(t.raw.extra + t.raw.doubled, 0) << describe(t.raw);

    // The ingester killed too: its successor knows only what the database says.
    restartIngester();
    restartWorkstation();
    EXPECT_EQ(bytesOf(part).find(uncommitted), std::string::npos) << "cut at the restart";
    // The analyzer sends the frame again, and more.
    feed(2, 1, 23, 90.0, 4.0 - 0.009 - 0.02, 0.0, 0.012);
    feedCycle(3, 5);
    ingest();
    expectSame(*pg, testName());
    EXPECT_EQ(pg->count("SELECT count(*) FROM vez.tests"), 1);
}

// The ingester already looking on as a test starts: the part the start names comes before
// cycle 0's, and cycle 0 ends between two looks. Its part is read all the same.
TEST_F(IngestDb, TheFirstPartOfATestStartedWhileTheIngesterRunsIsNotLost) {
    ingest();
    chooseAndStart();
    ingest();
    feedCycle(0, 6);
    feedCycle(1, 6);
    ingest();
    expectSame(*pg, testName());
    EXPECT_EQ(pg->count("SELECT count(*) FROM vez.points WHERE cycle = 0"), 12);
    feedCycle(2, 6);
    endTest();
    ingest();
    expectSame(*pg, testName());
    EXPECT_FALSE(logged("read again")) << logText();
}

// A disk that lost lines it had been told to keep: the part is shorter than what was read of it.
// Its rows beyond what is left go, and what the workstation writes next is read.
TEST_F(IngestDb, APartCutBelowWhatWasReadHasItsRowsTakenBackAndIsReadAgain) {
    chooseAndStart();
    feedCycle(1, 30);
    ingest();
    const std::string part = currentPart();
    const std::string bytes = bytesOf(part);
    std::size_t keep = bytes.size();
    for (int lines = 0; lines < 6; ++lines) keep = bytes.rfind("\r\n", keep - 3) + 2;
    fs::resize_file(part, keep);
    restartWorkstation();
    feedCycle(2, 4);
    ingest();
    expectSame(*pg, testName());
    EXPECT_TRUE(logged("shorter than what was read")) << logText();
}

// Parts read whole are looked at again on every pass: a line added to one is read, one cut to
// half has its rows taken back, each said in the log, and what follows them is read again in
// order.
TEST_F(IngestDb, APartReadWholeThatChangesAfterIsNotLeftAsItWasRead) {
    chooseAndStart();
    for (std::uint32_t cycle = 1; cycle <= 4; ++cycle) feedCycle(cycle, 10);
    ingest();
    expectSame(*pg, testName());
    const std::string one = path("cell-00000001.txt"), two = path("cell-00000002.txt");
    std::string last = bytesOf(one).substr(bytesOf(one).rfind("\r\n", bytesOf(one).size() - 3) + 2);
    // The step's next point, ten seconds on.
    last.replace(kTimeColumn.pos, kTimeColumn.len, formatTimeField(110.0, 0));
    last.replace(kVoltageColumn.pos, kVoltageColumn.len, " 9.8765");
    appendBytes(one, last);
    ingest();
    expectSame(*pg, testName());
    EXPECT_EQ(pg->count("SELECT count(*) FROM vez.points WHERE voltage_v = 9.8765"), 1);
    EXPECT_TRUE(logged(one + ": grown after it was read whole")) << logText();

    const std::string bytes = bytesOf(two);
    fs::resize_file(two, bytes.rfind("\r\n", bytes.size() / 2) + 2);
    ingest();
    expectSame(*pg, testName());
    EXPECT_TRUE(logged(two + ": shorter than what was read")) << logText();

    feedCycle(5, 10);
    endTest();
    ingest();
    expectSame(*pg, testName());
}

// An ingester started again, or connected again, finds the ids of the tests it follows: ids
// are taken by new tests only, and stay dense.
TEST_F(IngestDb, TestIdsAreNotBurntByIngestersStartedAgain) {
    chooseAndStart("first");
    feedCycle(1, 5);
    ingest();
    for (int start = 0; start < 3; ++start) {
        restartIngester();
        feedCycle(2 + static_cast<std::uint32_t>(start), 5);
        ingest();
    }
    endTest();
    ingest();
    chooseAndStart("second");
    feedCycle(1, 5);
    restartIngester();
    ingest();
    EXPECT_EQ(pg->exec("lab", "SELECT test_id - min(test_id) OVER () FROM vez.tests ORDER BY 1"),
              "0\n1\n");
    expectSame(*pg, testName("first"));
    expectSame(*pg, testName("second"));
}

// The same file names taken by a new test: with the ingester looking on, with the first test's
// end and the second's start between two of its passes, and with the ingester away meanwhile.
// The first test keeps what it had, the second is a test of its own, and a part that only the
// first had is not the second's.
TEST_F(IngestDb, ANewTestUnderTheSameNamesIsATestOfItsOwn) {
    enum class Ingester { LookingOn, BetweenPasses, Away };
    for (const Ingester mode : {Ingester::LookingOn, Ingester::BetweenPasses, Ingester::Away}) {
        const bool away = mode == Ingester::Away;
        SCOPED_TRACE(static_cast<int>(mode));
        pg->exec("lab", "TRUNCATE vez.tests, vez.points, vez_ingest.follows CASCADE");
        restartIngester();
        fs::remove_all(dir_ / "t");
        fs::create_directories(dir_ / "t");
        setUpStation();
        useSettingsDir();
        showProgram(station, 0);
        const std::string name = (dir_ / "t" / "cell.txt").string();
        chooseResultFile(station, name);
        startTest(station, localText(-std::chrono::hours(3)));
        feedCycle(1, 10);
        feedCycle(2, 10);
        ingest();
        const long long first = testIdOf(*pg, name);
        feedCycle(3, 10);
        endTest();
        if (mode == Ingester::LookingOn) ingest();
        const long long firstRows =
            pg->count("SELECT count(*) FROM vez.points WHERE test_id = " + std::to_string(first));
        // The first test's files as written two hours ago; the file choice warns that the file has
        // data, and the second test starts over it now.
        for (const auto& file : fs::directory_iterator(dir_ / "t")) {
            fs::last_write_time(file, fs::file_time_type::clock::now() - std::chrono::hours(2));
        }
        chooseResultFile(station, name);
        startTest(station, localText(std::chrono::seconds(0)));
        feedCycle(1, 6, 0.5);
        if (away) restartIngester();
        ingest();
        endTest();
        ingest();
        EXPECT_EQ(pg->count("SELECT count(*) FROM vez.tests"), 2);
        const long long second = testIdOf(*pg, name);
        EXPECT_NE(second, first);
        EXPECT_EQ(firstRows, pg->count("SELECT count(*) FROM vez.points WHERE test_id = " +
                                       std::to_string(first)))
            << "the first test keeps what it had";
        // The second test's lines, every one once; the parts of cycles 2 and 3 are the first
        // test's and left out.
        EXPECT_EQ(pg->count("SELECT count(*) FROM vez.points WHERE cycle > 1 AND test_id = " +
                            std::to_string(second)),
                  0);
        EXPECT_EQ(
            pg->count("SELECT count(*) FROM vez.points WHERE test_id = " + std::to_string(second)),
            12);
        EXPECT_EQ(pg->exec("lab", "SELECT end_reason FROM vez.tests WHERE test_id = " +
                                      std::to_string(first)),
                  mode == Ingester::LookingOn ? "ended\n" : "replaced\n");
        EXPECT_TRUE(logged("written before the test began")) << logText();
    }
}

TEST_F(IngestDb, AnEndedTestIsReadWholeAndGivenItsEndOnce) {
    chooseAndStart();
    feedCycle(1, 10);
    ingest();
    stopTest(station, 0, "01.02.2024 10:20:00");
    feedCycle(2, 3);
    endTest();
    ingest();
    expectSame(*pg, testName());
    EXPECT_EQ(pg->exec("lab",
                       "SELECT end_reason, ended_at IS NOT NULL, channel, object_name, "
                       "analyzer, started_at FROM vez.tests"),
              "operator\tt\t1\tЭлемент 1\tDUR-08 192.168.0.7\t2024-02-01 10:00:00+00\n");
    EXPECT_EQ(pg->count("SELECT count(*) FROM vez_ingest.follows WHERE active"), 0);
    restartIngester();
    ingest();
    expectSame(*pg, testName());
}

// A database whose points were taken before the chart tiles were kept gets them when migrated.
TEST_F(IngestDb, TilesAreMadeForPointsTakenBeforeTilesWereKept) {
    chooseAndStart();
    feedCycle(1, 40);
    feedCycle(2, 40);
    ingest();
    pg->exec("lab", "TRUNCATE vez.point_tiles, vez.cycle_spans");
    lab::buildMissingTiles(*db);
    EXPECT_GT(pg->count("SELECT count(*) FROM vez.point_tiles"), 0);
    expectSame(*pg, testName());
}

TEST_F(IngestDb, TheLiveStateIsPublishedAndEveryEventOnceWhateverRestarts) {
    station.device.linkUp = true;
    station.channels[0].mode = 11;
    station.channels[0].voltage = 3.75;
    liveStateTick(station);
    chooseAndStart();
    station.channels[0].holdFinalise = false;
    station.device.memoryHalfFull = true;
    liveStateTick(station);
    ingest();
    EXPECT_EQ(pg->exec("lab",
                       "SELECT channel, mode_code, voltage_v, link_up, test FROM "
                       "vez.channel_state WHERE channel = 1"),
              "1\t11\t3.75\tt\t" + testName() + "\n");
    EXPECT_EQ(pg->count("SELECT count(*) FROM vez.channel_state"), 8);
    EXPECT_EQ(pg->exec("lab",
                       "SELECT kind, coalesce(channel::text, '-'), detail FROM vez.events "
                       "ORDER BY event_id"),
              "link_restored\t-\t192.168.0.7\nmemory_above_half\t-\trecords waiting 0\n"
              "test_started\t1\t" +
                  testName() + "\n");
    // The ingester killed, the workstation writing an event twice, a damaged line.
    restartIngester();
    const std::string events = path(kEventsFileName);
    const std::string second = bytesOf(events).substr(bytesOf(events).find("\n") + 1);
    appendBytes(events, second.substr(0, second.find("\n") + 1) + "garbage\n" +
                            "3\t2024-02-01T10:00:00.000Z\t0\tlink_lost\t\xff\xfe\n");
    station.device.linkUp = false;
    liveStateTick(station);
    ingest();
    EXPECT_EQ(pg->count("SELECT count(*) FROM vez.events"), 4);
    EXPECT_EQ(pg->exec("lab", "SELECT kind FROM vez.events ORDER BY event_id DESC LIMIT 1"),
              "link_lost\n");
    EXPECT_EQ(pg->exec("lab", "SELECT link_up FROM vez.channel_state WHERE channel = 1"), "f\n");
    EXPECT_TRUE(logged(std::string(kEventsFileName) + ":5: damaged line skipped")) << logText();
    EXPECT_TRUE(logged(std::string(kEventsFileName) + ":6: damaged line skipped")) << logText();
}

// A workstation whose recorder stopped writes its live state no more; an ingester started since
// publishes the last one again, and it is still shown as old: by the time the workstation wrote
// it, not by when it was published.
TEST_F(IngestDb, AStoppedRecordersStateIsStaleThoughAnIngesterPublishedItAgain) {
    station.device.linkUp = true;
    liveStateTick(station);
    ingest();
    const auto stale = [this] { return lab::overview(*db)["analyzers"][0]["stale"].get<bool>(); };
    EXPECT_FALSE(stale());
    const std::string file = path(kLiveStateFileName);
    auto state = parseLiveState(bytesOf(file));
    ASSERT_TRUE(state.has_value());
    const std::time_t minuteAgo = std::time(nullptr) - 60;
    std::tm utc{};
    gmtime_r(&minuteAgo, &utc);
    char at[32];
    state->at = std::string(at, std::strftime(at, sizeof at, "%Y-%m-%dT%H:%M:%S.000Z", &utc));
    std::ofstream(file, std::ios::binary | std::ios::trunc) << liveStateText(*state);
    restartIngester();
    ingest();
    EXPECT_TRUE(stale());
    EXPECT_EQ(pg->count("SELECT count(*) FROM vez.channel_state WHERE published_at > now() - "
                        "interval '10 s'"),
              8)
        << "published again by the ingester's start";
}

// An ingester with nothing to read asks nothing of the server; a restart of the server must still
// be noticed, and the connection made again, before the next status line claims all is read. Every
// line of its log begins with its time in UTC.
TEST_F(IngestDb, AnIdleIngesterNoticesTheServerRestartedAndItsLogLinesHaveTimes) {
    lab::IngestOptions options;
    options.target = pg->url();
    options.dirs = {dir_.string()};
    options.poll = std::chrono::milliseconds(50);
    options.report = std::chrono::seconds(1);
    const std::string logPath = path("ingest.log");
    std::FILE* out = std::fopen(logPath.c_str(), "w");
    ASSERT_NE(out, nullptr);
    std::atomic<bool> stop = false;
    std::thread ingester([&] {
        lab::runIngester(
            options, [&] { return stop.load(); }, out);
    });
    const auto waitFor = [&](const std::string& text, int times) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (occurrences(bytesOf(logPath), text) < times &&
               std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return occurrences(bytesOf(logPath), text) >= times;
    };
    EXPECT_TRUE(waitFor("following ", 1));
    pg->restart();
    EXPECT_TRUE(waitFor("connecting again", 1));
    EXPECT_TRUE(waitFor("connected to ", 2));
    stop = true;
    ingester.join();
    std::fclose(out);
    const std::regex stamped(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z \S.*)");
    std::istringstream lines(bytesOf(logPath));
    int count = 0;
    for (std::string line; std::getline(lines, line); ++count) {
        EXPECT_TRUE(std::regex_match(line, stamped)) << line;
    }
    EXPECT_GE(count, 4) << bytesOf(logPath);
}

// Past an hour in a step the RAW time column as a clock has whole seconds, so points less than a
// second apart share their time and step: only their lines in the part order them.
class SameTimePoints : public LabTest {
protected:
    // A test whose first cycle has such points, ingested; the voltages of its points in the
    // files' order, a line each.
    std::string recordAndIngest() {
        station.programSet.programs[0].timeFormat = 4;  // hours, minutes and seconds
        chooseAndStart();
        for (int k = 0; k < 12; ++k) {
            feed(1, 0, 11, 3600.0 + 0.25 * k, 4.0 - 0.001 * k, -1.0, 0.012);
        }
        feedCycle(2, 3);
        ingest();
        EXPECT_GT(pg->count("SELECT count(*) FROM (SELECT 1 FROM vez.points GROUP BY test_id, "
                            "cycle, step, test_time_s HAVING count(*) > 1) AS same"),
                  0)
            << "points that share a time and a step";
        std::string volts;
        for (const std::string& part : {path("cell-00000001.txt"), path("cell-00000002.txt")}) {
            for (const std::string& line :
                 readTextFile(part).value_or(std::vector<std::string>{})) {
                if (const auto u = readNumber(line, kVoltageColumn)) volts += sig(*u) + "\n";
            }
        }
        return volts;
    }
    // The voltages `query` returns, a line each.
    std::string volts(const std::string& query) const {
        std::string out;
        for (const auto& row : rowsOf(pg->exec("lab", query))) out += sigText(row[0]) + "\n";
        return out;
    }
};

TEST_F(SameTimePoints, PointsOfTheSameTimeAndStepKeepTheOrderOfTheirLines) {
    const std::string inFiles = recordAndIngest();
    const long long id = testIdOf(*pg, testName());
    EXPECT_EQ(volts("SELECT voltage_v FROM vez.points WHERE test_id = " + std::to_string(id) +
                    " ORDER BY cycle, line"),
              inFiles);
    std::string readBack;
    lab::readStoredPoints(*db, id, std::nullopt,
                          [&](const analysis::TestPoint& p) { readBack += sig(p.volts) + "\n"; });
    EXPECT_EQ(readBack, inFiles);
}

// The README gives analysts one query for a test's points in order; as it stands there, it
// returns them in the files' order.
TEST_F(SameTimePoints, TheReadmesQueryReadsATestsPointsInTheFilesOrder) {
    const std::string inFiles = recordAndIngest();
    std::ifstream readme(std::string(VEZ_SOURCE_DIR) + "/README.md");
    const std::string text{std::istreambuf_iterator<char>(readme), {}};
    const std::regex block("```sql\\n-- A test's points in order[^\\n]*\\n([^`]*)```");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(text, m, block)) << "README.md has no query of a test's points";
    std::string query = m[1].str();
    const std::size_t param = query.find("$1");
    ASSERT_NE(param, std::string::npos) << query;
    query.replace(param, 2, std::to_string(testIdOf(*pg, testName())));
    const auto rows = rowsOf(pg->exec("lab", query));
    ASSERT_FALSE(rows.empty()) << query;
    std::string ordered;
    for (const auto& row : rows) ordered += sigText(row.at(5)) + "\n";  // voltage_v
    EXPECT_EQ(ordered, inFiles) << query;
}

// Two ingesters on the same directory (a second one started by mistake): each transaction checks
// that nobody moved on meanwhile, so neither doubles a row.
TEST_F(IngestDb, TwoIngestersOnOneDirectoryDoubleNothing) {
    chooseAndStart();
    lab::WorkstationIngest other(dir_.string(), [](const std::string&) {});
    lab::Pg otherDb(pg->url());
    for (std::uint32_t cycle = 1; cycle <= 3; ++cycle) {
        feedCycle(cycle, 7);
        for (int k = 0; k < 4; ++k) {
            ws->pass(*db, budget);
            other.pass(otherDb, budget);
        }
    }
    ingest();
    expectSame(*pg, testName());
}

}  // namespace
}  // namespace vez::testing
