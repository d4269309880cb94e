// The lab as processes: vez-sim analyzers with eight channels each, a `vezctl record` for each,
// one `vezctl ingest` following their directories into a PostgreSQL of the test's own. Every RAW
// and CLK line in the files ends up in the database once and equal, whatever is killed on the
// way: the ingester at any moment, the database server, a recorder.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#include "analysis/test_files.h"
#include "core/text_file.h"
#include "lab_processes.h"
#include "recording/checkpoint.h"
#include "recording/live_state_file.h"
#include "recording/raw_columns.h"

namespace vez::testing {
namespace {

namespace fs = std::filesystem;
using namespace test::eight;

class IngestE2e : public LabProcessTest {
protected:
    // What a recorder killed within a frame leaves: the part's last data line once more, with a
    // voltage no point has, after the size its checkpoint commits.
    static void appendUncommittedLine(const std::string& part) {
        const auto lines = readTextFile(part);
        ASSERT_TRUE(lines.has_value()) << part;
        auto last = std::find_if(lines->rbegin(), lines->rend(), [](const std::string& l) {
            return readNumber(l, kVoltageColumn).has_value();
        });
        ASSERT_NE(last, lines->rend()) << part;
        std::string line = *last;
        line.replace(kVoltageColumn.pos, kVoltageColumn.len, " 9.8765");
        std::ofstream(part, std::ios::binary | std::ios::app) << line << "\r\n";
    }
    // With the recorder away, the ingester is seen to make a pass: the live state file changes
    // and the change reaches the database; the second of two such waits sees a pass that began
    // after the first, and all that pass read.
    void waitForIngesterPass(const Workstation& w) {
        const std::string path = (w.dir / kLiveStateFileName).string();
        auto state = parseLiveState(slurp(path));
        ASSERT_TRUE(state.has_value());
        state->at = "2001-01-01T00:00:0" + std::to_string(++passMarks % 10) + ".000Z";
        std::ofstream(path, std::ios::binary | std::ios::trunc) << liveStateText(*state);
        const auto until = Clock::now() + std::chrono::seconds(60);
        while (pg->count("SELECT count(*) FROM vez.channel_state WHERE seen_at = '" + state->at +
                         "'") == 0) {
            ASSERT_LT(Clock::now(), until) << "the ingester made no pass";
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    int passMarks = 0;
};

TEST_F(IngestE2e, ThreeAnalyzersThreeRecordersAndOneIngesterHoldEveryLineOnce) {
    addWorkstations(3);
    ASSERT_FALSE(HasFatalFailure());
    startIngester();
    startRecording();
    if (HasFatalFailure()) return;
    std::this_thread::sleep_for(std::chrono::seconds(6));
    stopRecorders();
    waitCaughtUp();
    EXPECT_EQ(ingester->stop(SIGTERM), 0) << slurp(ingestLog);
    expectEveryLineOnce();
    expectEveryEventOnce();
    EXPECT_EQ(pg->count("SELECT count(*) FROM vez.tests"), 24);
    EXPECT_EQ(pg->count("SELECT count(DISTINCT (workstation, analyzer, channel)) FROM vez.tests "
                        "WHERE analyzer LIKE 'DUR-08 127.0.0._' AND ended_at IS NULL"),
              24);
    EXPECT_EQ(pg->count("SELECT count(*) FROM vez.events WHERE kind = 'test_started'"), 24);
    EXPECT_EQ(pg->count("SELECT count(*) FROM vez.channel_state WHERE link_up"), 24);
    EXPECT_EQ(slurp(ingestLog).find("damaged"), std::string::npos) << slurp(ingestLog);
}

// As a lab runs: the ingester already looking on as the tests start, and the analyzers fast from
// the first point, so that a test's cycle 0 begins and ends between two looks, the one before
// having seen only the part its start names. Every test keeps its first part.
TEST_F(IngestE2e, TestsStartedWhileTheIngesterRunsKeepTheirFirstParts) {
    recording = {1, 3000, 0};
    addWorkstations(3);
    ASSERT_FALSE(HasFatalFailure());
    startIngester();
    waitForFirstPass();
    if (HasFatalFailure()) return;
    startRecording();
    if (HasFatalFailure()) return;
    std::this_thread::sleep_for(std::chrono::seconds(3));
    stopRecorders();
    waitCaughtUp();
    EXPECT_EQ(ingester->stop(SIGTERM), 0) << slurp(ingestLog);
    expectEveryLineOnce();
    long firstParts = 0;
    for (const std::string& name : testNames()) {
        firstParts += fs::exists(analysis::rawPartPath(name.substr(0, name.size() - 4), 0));
    }
    EXPECT_EQ(firstParts, 3);
    EXPECT_EQ(pg->count("SELECT count(DISTINCT test_id) FROM vez.points WHERE cycle = 0"),
              firstParts);
}

// SIGKILL at ten moments drawn from a seed, each time started again at once, and the database
// server crashed and started again once in the middle: whatever a kill or the crash cut short
// was not committed, and the next ingester goes on from what was. Rows grow between most kills,
// so the kills fall while the ingester writes, not while it waits.
TEST_F(IngestE2e, AnIngesterKilledAtTenMomentsAndTheDatabaseRestartedOnceLoseAndDoubleNothing) {
    addWorkstations(2);
    ASSERT_FALSE(HasFatalFailure());
    startIngester();
    startRecording();
    if (HasFatalFailure()) return;
    const auto rows = [this] {
        return pg->count(
            "SELECT (SELECT count(*) FROM vez.points) + "
            "(SELECT count(*) FROM vez.cycles)");
    };
    std::mt19937 random(7);
    std::vector<long long> rowsAtKill;
    for (int kill = 1; kill <= 10; ++kill) {
        std::this_thread::sleep_for(
            std::chrono::milliseconds(std::uniform_int_distribution<int>(200, 1200)(random)));
        rowsAtKill.push_back(rows());
        ingester->kill();
        startIngester();
        if (kill == 5) {
            // The server goes while the ingester is connected to it.
            waitForFirstPass();
            if (HasFatalFailure()) return;
            pg->restart();
        }
    }
    int grew = 0;
    std::string counts;
    for (std::size_t k = 0; k < rowsAtKill.size(); ++k) {
        grew += k > 0 && rowsAtKill[k] > rowsAtKill[k - 1];
        counts += " " + std::to_string(rowsAtKill[k]);
    }
    std::printf("rows at the kills:%s\n", counts.c_str());
    EXPECT_GE(2 * grew, static_cast<int>(rowsAtKill.size()) - 1)
        << "rows grew between too few kills";
    stopRecorders();
    waitCaughtUp();
    EXPECT_EQ(ingester->stop(SIGTERM), 0);
    expectEveryLineOnce();
    expectEveryEventOnce();
    EXPECT_NE(slurp(ingestLog).find("connecting again"), std::string::npos)
        << "the ingester saw the server go: " << slurp(ingestLog);
}

// A recorder killed within a frame leaves lines its checkpoint does not commit; its restart cuts
// them and the analyzer sends them again. The database never holds a line the files do not. A
// kill rarely falls within a frame, so after each kill a channel's current part is also given
// such a line, which the ingester, having looked twice, must not have taken.
TEST_F(IngestE2e, ARecorderKilledWhileTheIngesterRunsLeavesNoRowTheFilesDoNotHold) {
    addWorkstations(1);
    ASSERT_FALSE(HasFatalFailure());
    startIngester();
    startRecording();
    if (HasFatalFailure()) return;
    Workstation& w = stations.front();
    std::mt19937 random(11);
    for (int kill = 1; kill <= 4; ++kill) {
        std::this_thread::sleep_for(
            std::chrono::milliseconds(std::uniform_int_distribution<int>(500, 2000)(random)));
        w.recorder->kill();
        const auto committed = readCommittedFiles(w.dir.string());
        ASSERT_TRUE(committed.has_value());
        const std::string part = (*committed)[static_cast<std::size_t>(kill)].rawFileName;
        appendUncommittedLine(part);
        waitForIngesterPass(w);
        waitForIngesterPass(w);
        EXPECT_EQ(pg->count("SELECT count(*) FROM vez.points WHERE voltage_v = 9.8765"), 0)
            << "a line beyond the checkpoint was taken from " << part;
        expectNothingBeyondTheFiles("killed " + std::to_string(kill));
        w.recorder = std::make_unique<test::RecorderProcess>(w.recorderArgs(), w.log);
        std::this_thread::sleep_for(std::chrono::seconds(1));
        expectNothingBeyondTheFiles("restarted " + std::to_string(kill));
    }
    stopRecorders();
    waitCaughtUp();
    EXPECT_EQ(ingester->stop(SIGTERM), 0);
    expectEveryLineOnce();
    expectEveryEventOnce();
}

}  // namespace
}  // namespace vez::testing
