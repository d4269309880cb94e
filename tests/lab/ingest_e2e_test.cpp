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

#include "core/text_file.h"
#include "db_check.h"
#include "e2e/eight_channels.h"
#include "e2e/recorder_process.h"
#include "e2e/sim_process.h"
#include "pg_server.h"
#include "recording/checkpoint.h"
#include "recording/live_state_file.h"
#include "recording/raw_columns.h"
#include "scratch_dir.h"

namespace vez::testing {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace test::eight;

constexpr double kSpeed = 300;
constexpr int kWarmUpSeconds = 8;  // real time for the recorders to start their channels

// Each analyzer on a loopback address of its own, as in a lab.
std::string address(int k) { return "127.0.0." + std::to_string(k + 2); }

std::string slurp(const std::string& path) {
    std::ifstream in(path);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

class IngestE2e : public ::testing::Test {
protected:
    struct Workstation {
        fs::path dir;
        std::string log;
        std::unique_ptr<test::SimProcess> sim;
        std::unique_ptr<test::RecorderProcess> recorder;
        std::vector<std::string> recorderArgs() const {
            return {"--dir", dir.string(), "--port", std::to_string(sim->port())};
        }
    };

    void SetUp() override { pg = std::make_unique<PgServer>(scratch.path() / "db"); }
    void TearDown() override {
        if (HasFailure()) std::printf("the ingester said:\n%s", slurp(ingestLog).c_str());
    }

    // Workstations' directories, each with the settings of eight channels' tests.
    void addWorkstations(int count) {
        for (int k = 0; k < count; ++k) {
            Workstation w;
            w.dir = scratch.path() / ("ws" + std::to_string(k + 1));
            w.log = (scratch.path() / ("recorder" + std::to_string(k + 1) + ".log")).string();
            fs::create_directories(w.dir);
            std::array<ChannelSetup, kChannels> setups;
            writeSettings(w.dir, address(static_cast<int>(stations.size())), setups);
            if (HasFatalFailure()) return;
            stations.push_back(std::move(w));
        }
    }
    // Each workstation's analyzer and recorder, every channel recording a test into the
    // recorder's directory; back once each recorder has started its eighth channel.
    void startRecording() {
        const auto simsStarted = Clock::now();
        for (std::size_t k = 0; k < stations.size(); ++k) {
            Workstation& w = stations[k];
            w.sim = std::make_unique<test::SimProcess>(
                std::vector<std::string>{"--address", address(k), "--speed", std::to_string(kSpeed),
                                         "--warm-up", std::to_string(kWarmUpSeconds), "--cells",
                                         cellList(), "--seed", std::to_string(k + 1)});
            auto args = w.recorderArgs();
            args.insert(args.end(), {"--start", startSpec(w.dir)});
            w.recorder = std::make_unique<test::RecorderProcess>(args, w.log);
        }
        const auto until = Clock::now() + std::chrono::seconds(120);
        for (const Workstation& w : stations) {
            while (slurp(w.log).find("channel 8 started") == std::string::npos &&
                   Clock::now() < until) {
                ASSERT_EQ(slurp(w.log).find("vezctl record:"), std::string::npos) << slurp(w.log);
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
            }
            ASSERT_NE(slurp(w.log).find("channel 8 started"), std::string::npos) << slurp(w.log);
        }
        // The analyzers at their speed from here.
        std::this_thread::sleep_until(simsStarted + std::chrono::seconds(kWarmUpSeconds));
    }
    void startIngester() {
        std::vector<std::string> args = {"--db", pg->url()};
        for (const Workstation& w : stations) args.insert(args.end(), {"--dir", w.dir.string()});
        ingester = std::make_unique<test::RecorderProcess>(args, ingestLog, "ingest");
    }
    void stopRecorders() {
        for (Workstation& w : stations) EXPECT_EQ(w.recorder->stop(SIGINT), 0) << slurp(w.log);
    }
    std::vector<std::string> testNames() const {
        std::vector<std::string> names;
        for (const Workstation& w : stations) {
            for (int c = 1; c <= kChannels; ++c) {
                names.push_back((w.dir / ("ch" + std::to_string(c) + ".txt")).string());
            }
        }
        return names;
    }
    // With the recorders stopped, until the ingester has every line of the files (or gives up).
    void waitCaughtUp() {
        const auto until = Clock::now() + std::chrono::seconds(90);
        while (Clock::now() < until) {
            bool all = true;
            for (const std::string& name : testNames()) {
                const TestTally t = compareTest(*pg, name);
                all = all && t.raw.missing == 0 && t.clk.missing == 0;
            }
            if (all) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
        }
    }
    // The database holds no line the files do not, and none twice (what is not yet read aside).
    void expectNothingBeyondTheFiles(const std::string& when) {
        for (const std::string& name : testNames()) {
            const TestTally t = compareTest(*pg, name);
            EXPECT_TRUE(t.raw.extra == 0 && t.raw.doubled == 0)
                << when << ": " << name << " RAW: " << describe(t.raw);
            EXPECT_TRUE(t.clk.extra == 0 && t.clk.doubled == 0)
                << when << ": " << name << " CLK: " << describe(t.clk);
        }
    }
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
    void expectEveryLineOnce() {
        long lines = 0;
        for (const std::string& name : testNames()) {
            expectSame(*pg, name);
            lines += compareTest(*pg, name).raw.inFiles;
        }
        std::printf("%zu tests, %ld RAW lines in the database once each\n", testNames().size(),
                    lines);
    }

    ScratchDir scratch;
    std::unique_ptr<PgServer> pg;
    std::vector<Workstation> stations;
    std::unique_ptr<test::RecorderProcess> ingester;
    std::string ingestLog = scratch.file("ingest.log");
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
    EXPECT_EQ(pg->count("SELECT count(*) FROM vez.tests"), 24);
    EXPECT_EQ(pg->count("SELECT count(DISTINCT (workstation, analyzer, channel)) FROM vez.tests "
                        "WHERE analyzer LIKE 'DUR-08 127.0.0._' AND ended_at IS NULL"),
              24);
    EXPECT_EQ(pg->count("SELECT count(*) FROM vez.events WHERE kind = 'test_started'"), 24);
    EXPECT_EQ(pg->count("SELECT count(*) FROM vez.channel_state WHERE link_up"), 24);
    EXPECT_EQ(slurp(ingestLog).find("damaged"), std::string::npos) << slurp(ingestLog);
}

// SIGKILL at ten moments drawn from a seed, each time started again at once, and the database
// server crashed and started again once in the middle: whatever a kill or the crash cut short
// was not committed, and the next ingester goes on from what was.
TEST_F(IngestE2e, AnIngesterKilledAtTenMomentsAndTheDatabaseRestartedOnceLoseAndDoubleNothing) {
    addWorkstations(2);
    ASSERT_FALSE(HasFatalFailure());
    startIngester();
    startRecording();
    if (HasFatalFailure()) return;
    std::mt19937 random(7);
    for (int kill = 1; kill <= 10; ++kill) {
        std::this_thread::sleep_for(
            std::chrono::milliseconds(std::uniform_int_distribution<int>(200, 1200)(random)));
        ingester->kill();
        startIngester();
        if (kill == 5) {
            std::this_thread::sleep_for(std::chrono::milliseconds(700));
            pg->restart();
        }
    }
    stopRecorders();
    waitCaughtUp();
    EXPECT_EQ(ingester->stop(SIGTERM), 0);
    expectEveryLineOnce();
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
}

}  // namespace
}  // namespace vez::testing
