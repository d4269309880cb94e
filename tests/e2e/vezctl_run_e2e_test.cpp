#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <tuple>

#include "../vezctl/run_vezctl.h"
#include "clk_check.h"
#include "core/station.h"
#include "core/text_file.h"
#include "program/prg_file.h"
#include "program/program_prepare.h"
#include "recorder_process.h"
#include "result_files_check.h"
#include "scratch_dir.h"
#include "sim_process.h"
#include "truth_reader.h"

namespace vez {
namespace {

namespace fs = std::filesystem;

// The supercapacitor example cut to `cycles` cycles, a point every 0.1 s, every cycle saved,
// written to `path`; the station holds it as prepared for channel 1.
bool writeSupercapProgram(Station& s, const std::string& path, const std::string& cycles = "5") {
    const std::string example = std::string(VEZ_SOURCE_DIR) + "/examples/supercap-esr-cycle.prg";
    if (!loadProgramInto(s, 0, example)) return false;
    TestProgram& p = s.programSet.programs[0];
    test::saveEveryCycle(p, cycles, 1);
    return writeTextFile(path, programFileLines(p)) && prepareProgram(s, 0).firstInvalid.empty();
}

TEST(VezctlRun, RecordsAFiveCycleTestAgainstVezSimWithEveryPointOfItsTruth) {
    const testing::ScratchDir scratch;
    const fs::path& dir = scratch.path();
    const std::string prg = (dir / "five.prg").string();
    Station program;
    ASSERT_TRUE(writeSupercapProgram(program, prg));
    test::SimProcess sim(
        {"--speed", "200", "--cell", "supercap", "--truth", (dir / "truth.txt").string()});
    ASSERT_GT(sim.port(), 0);

    const std::string command = std::string(VEZCTL_PATH) + " run --host 127.0.0.2 --port " +
                                std::to_string(sim.port()) + " --channel 1 --prg " + prg +
                                " --out " + (dir / "cap.txt").string() + " > " +
                                (dir / "progress.txt").string() + " 2>&1";
    const int status = std::system(command.c_str());
    sim.stop();
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0) << readTextFile((dir / "progress.txt").string())->back();

    const test::TruthRecord truth = test::readTruthFile(dir / "truth.txt");
    const auto raw = test::readRawParts(dir, "cap", 0);
    ASSERT_GT(raw.size(), 1000u);
    const test::CurrentScales scales = test::currentScales(program.deviceSteps[0]);
    test::expectRawMatchesTruth(raw, truth.points, 0, scales);
    test::expectStepTotalsMatch(raw, truth.steps, 0);
    test::expectClkMatchesTruth(dir / "cap-CLK.txt", truth.points, 0, scales,
                                program.programSet.programs[0].cycleFileMode == 0);
    // The progress counts the points written, not every decode of a frame sent again.
    const auto progress = *readTextFile((dir / "progress.txt").string());
    long printed = -1;
    for (const std::string& line : progress) {
        const auto at = line.find("points ");
        if (at != std::string::npos) printed = std::stol(line.substr(at + 7));
    }
    const auto written = std::count_if(truth.points.begin(), truth.points.end(),
                                       [](const sim::MeasuredPoint& p) { return p.channel == 0; });
    EXPECT_EQ(printed, written);
    EXPECT_TRUE(fs::exists(dir / "cap-00000005.txt"));
}

// The analyzer as a one-second `vezctl monitor --json` last saw it.
nlohmann::json analyzerState(const test::SimProcess& sim, const std::string& err) {
    const Result m = vezctlWithin(
        20, "monitor --host 127.0.0.2 --port " + std::to_string(sim.port()) + " --json --seconds 1",
        err);
    const std::string line = m.out.substr(0, m.out.find('\n'));
    return nlohmann::json::parse(line, nullptr, false);
}

std::string runArgs(const test::SimProcess& sim, const std::string& prg, const std::string& out) {
    return "run --host 127.0.0.2 --port " + std::to_string(sim.port()) + " --channel 1 --prg " +
           prg + " --out " + out;
}

// `vezctl run --out` into a missing directory started the test anyway, recorded nothing while
// the analyzer filled, and left the channel busy for every later run: it is refused before
// anything reaches the analyzer, naming the folder, and the channel stays free.
TEST(VezctlRun, OutIntoAMissingDirectoryIsRefusedBeforeTheAnalyzerHearsOfIt) {
    const testing::ScratchDir scratch;
    const fs::path& dir = scratch.path();
    const std::string prg = (dir / "five.prg").string();
    Station program;
    ASSERT_TRUE(writeSupercapProgram(program, prg));
    test::SimProcess sim({"--speed", "200", "--cell", "supercap"});
    ASSERT_GT(sim.port(), 0);
    const std::string missing = (dir / "missing").string();
    const std::string err = scratch.file("err.txt");
    const Result run = vezctlWithin(30, runArgs(sim, prg, missing + "/cap.txt"), err);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(slurp(err), "vezctl run: the result files " + missing +
                              "/cap.txt cannot be written in " + missing +
                              ": No such file or directory\n");
    const nlohmann::json state = analyzerState(sim, scratch.file("monitor.txt"));
    ASSERT_TRUE(state.is_object());
    EXPECT_TRUE(state.value("link", false));
    EXPECT_EQ(state.at("channels").at(0).value("mode", -1), kModeIdle)
        << "channel 1 was not started";
    EXPECT_EQ(state.value("recordsWaiting", -1), 0);
}

// `run` said "stopping channel 1..." when the program had ended by itself, and did not say
// which files it wrote.
TEST(VezctlRun, AProgramThatEndsByItselfIsToldSoAndItsFilesNamed) {
    const testing::ScratchDir scratch;
    const fs::path& dir = scratch.path();
    const std::string prg = (dir / "five.prg").string();
    Station program;
    ASSERT_TRUE(writeSupercapProgram(program, prg));
    test::SimProcess sim({"--speed", "200", "--cell", "supercap"});
    ASSERT_GT(sim.port(), 0);
    const std::string err = scratch.file("err.txt");
    const Result run = vezctlWithin(120, runArgs(sim, prg, (dir / "cap.txt").string()), err);
    ASSERT_EQ(run.status, 0) << slurp(err);
    EXPECT_EQ(slurp(err), "channel 1 finished its program; taking its last points...\n");
    std::set<std::string> parts;
    for (const auto& entry : fs::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("cap-0", 0) == 0) parts.insert(name);
    }
    ASSERT_GE(parts.size(), 5u) << "five cycles";
    const auto points = test::readRawParts(dir, "cap", 0).size();
    EXPECT_NE(run.out.find("\nwrote " + std::to_string(points) +
                           " points: " + std::to_string(parts.size()) + " RAW parts " +
                           (dir / *parts.begin()).string() + " .. " + *parts.rbegin() + ", " +
                           (dir / "cap-CLK.txt").string() + "\n"),
              std::string::npos)
        << run.out;
}

// `vezctl analyze` printed Qt's "XDG_RUNTIME_DIR not set" before its table when run without a
// runtime directory, as from a script or a service: it prints only its own.
TEST(VezctlAnalyze, SaysNothingOfQtWithoutARuntimeDirectory) {
    const testing::ScratchDir scratch;
    const fs::path& dir = scratch.path();
    const std::string prg = (dir / "five.prg").string();
    Station program;
    ASSERT_TRUE(writeSupercapProgram(program, prg));
    test::SimProcess sim({"--speed", "200", "--cell", "supercap"});
    ASSERT_GT(sim.port(), 0);
    const std::string err = scratch.file("err.txt");
    const std::string test = (dir / "cap.txt").string();
    ASSERT_EQ(vezctlWithin(120, runArgs(sim, prg, test), err).status, 0) << slurp(err);
    const Result analyze =
        vezctl("analyze --test " + test + " --out " + dir.string(), err, "env -u XDG_RUNTIME_DIR ");
    EXPECT_EQ(analyze.status, 0);
    EXPECT_NE(analyze.out.find("cycle"), std::string::npos) << analyze.out;
    EXPECT_EQ(slurp(err), "");
}

// `vezctl run` waited for good after SIGTERM or Ctrl-C with its analyzer gone, saying
// "stopping channel 1..." and, while the link was down, the same status line again and again.
// The lost link is told once; a stop ends after the analyzer has not answered for 10 s, or at
// a second Ctrl-C, saying that what was not taken stays in the analyzer.
TEST(VezctlRun, AStopWithTheAnalyzerGoneEndsSayingWhatStaysInIt) {
    struct Case {
        const char* name;
        bool killAnalyzer;  // else it stops answering (SIGSTOP) after the stop was asked
        int signal;
        int times;
        const char* ending;
    };
    const Case cases[] = {
        {"the analyzer killed, then SIGTERM", true, SIGTERM, 1, "does not answer"},
        {"SIGTERM, the analyzer silent", false, SIGTERM, 1, "does not answer"},
        {"Ctrl-C twice, the analyzer silent", false, SIGINT, 2, "gave up waiting"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const testing::ScratchDir scratch;
        const fs::path& dir = scratch.path();
        const std::string prg = (dir / "long.prg").string();
        Station program;
        ASSERT_TRUE(writeSupercapProgram(program, prg, "100"));
        test::SimProcess sim({"--speed", "50", "--cell", "supercap"});
        ASSERT_GT(sim.port(), 0);
        const std::string log = scratch.file("run.log");
        test::RecorderProcess run(
            {"--host", "127.0.0.2", "--port", std::to_string(sim.port()), "--channel", "1", "--prg",
             prg, "--out", (dir / "cap.txt").string()},
            log, "run");
        ASSERT_TRUE(test::logSays(log, "cycle 1 ", std::chrono::seconds(30))) << slurp(log);
        const std::string lost = "link to 127.0.0.2:" + std::to_string(sim.port()) + " lost";
        if (c.killAnalyzer) {
            sim.stop();
            ASSERT_TRUE(test::logSays(log, lost, std::chrono::seconds(20))) << slurp(log);
        } else {
            sim.pause();
        }
        for (int i = 0; i < c.times; ++i) {
            ::kill(run.pid(), c.signal);
            if (i == 0) {
                ASSERT_TRUE(test::logSays(log, "stopping channel 1...", std::chrono::seconds(10)));
            }
        }
        ASSERT_TRUE(run.waitWithin(std::chrono::seconds(c.times > 1 ? 5 : 40))) << slurp(log);
        sim.resume();
        const std::string said = slurp(log);
        EXPECT_NE(said.find(c.ending), std::string::npos) << said;
        EXPECT_NE(said.find("stays in the analyzer: take it with vezctl stop --host 127.0.0.2 "
                            "--channel 1 --drain NAME.txt"),
                  std::string::npos)
            << said;
        EXPECT_NE(said.find("\nwrote "), std::string::npos) << said;
        EXPECT_EQ(testing::occurrences(said, lost), c.times > 1 ? 0 : 1) << said;
        const auto afterLost = said.find(lost);
        if (afterLost != std::string::npos) {
            EXPECT_EQ(said.find("records waiting", afterLost), std::string::npos)
                << "no stale status line while the link is down\n"
                << said;
        }
    }
}

// A run of the supercapacitor example for 100 cycles into DIR/cap.txt, killed (SIGKILL) once
// it is in its first cycle: the analyzer goes on with the test and keeps its records.
void crashARun(const test::SimProcess& sim, const testing::ScratchDir& scratch,
               const std::string& prg) {
    const std::string log = scratch.file("crashed.log");
    test::RecorderProcess crashed(
        {"--host", "127.0.0.2", "--port", std::to_string(sim.port()), "--channel", "1", "--prg",
         prg, "--out", (scratch.path() / "cap.txt").string()},
        log, "run");
    ASSERT_TRUE(test::logSays(log, "cycle 1 ", std::chrono::seconds(30))) << slurp(log);
    crashed.kill();
}

// Every point the analyzer stored of the crashed test (channel 1 up to where a later test
// begins again at cycle 0) is in the crashed run's files or the rescue's; a frame the crashed
// run wrote but did not acknowledge came again into the rescue, so points count once each.
// With `later`, the later test ran to its end and its files hold all of it too.
void expectTheCrashedTestWhole(const fs::path& dir, const char* later) {
    std::vector<sim::MeasuredPoint> crashedTest, laterTest;
    std::uint32_t highest = 0;
    for (const sim::MeasuredPoint& p : test::readTruthFile(dir / "truth.txt").points) {
        if (p.channel != 0) continue;
        if (!laterTest.empty() || p.cycle < highest) {
            laterTest.push_back(p);
        } else {
            crashedTest.push_back(p);
        }
        highest = std::max(highest, p.cycle);
    }
    ASSERT_FALSE(crashedTest.empty());
    if (later) {
        EXPECT_EQ(test::readRawParts(dir, later, 0).size(), laterTest.size());
    }
    using Key = std::pair<long, long>;
    std::map<Key, std::set<long long>> written;
    for (const char* base : {"cap", "rescue"}) {
        const auto raw = test::readRawParts(dir, base, 0);
        EXPECT_FALSE(raw.empty()) << base;
        for (const test::RawPoint& p : raw) {
            written[{p.cycle, p.step}].insert(std::llround(p.time * 1e5));
        }
    }
    std::map<Key, std::size_t> stored;
    for (const sim::MeasuredPoint& p : crashedTest) {
        ++stored[{static_cast<long>(p.cycle), p.stepIndex + 1L}];
    }
    for (const auto& [key, count] : stored) {
        EXPECT_EQ(written[key].size(), count) << "cycle " << key.first << " step " << key.second;
    }
}

// A run of the 100-cycle supercapacitor example crashed in its first cycle on vez-sim, and the
// five-cycle example ready for what comes next.
class VezctlStop : public ::testing::Test {
protected:
    void SetUp() override {
        Station program;
        ASSERT_TRUE(writeSupercapProgram(program, longPrg, "100"));
        ASSERT_TRUE(writeSupercapProgram(program, fivePrg));
        sim = std::make_unique<test::SimProcess>(std::vector<std::string>{
            "--speed", "50", "--cell", "supercap", "--truth", (dir / "truth.txt").string()});
        ASSERT_GT(sim->port(), 0);
        crashARun(*sim, scratch, longPrg);
    }

    const testing::ScratchDir scratch;
    const fs::path& dir = scratch.path();
    const std::string longPrg = (dir / "long.prg").string();
    const std::string fivePrg = (dir / "five.prg").string();
    std::unique_ptr<test::SimProcess> sim;
};

// A crashed headless run left its channel running and its records in the analyzer, and no
// command could stop the channel or take the records: every later run said "channel 1 is not
// free". `vezctl stop` stops it and says what waits; `run --drain` takes the records into files
// before it starts anew. Every point the analyzer stored is in one of the files.
TEST_F(VezctlStop, ACrashedRunsChannelIsStoppedAndItsRecordsTakenIntoFiles) {
    const std::string port = std::to_string(sim->port());
    const std::string err = scratch.file("err.txt");
    const Result refused =
        vezctlWithin(30, runArgs(*sim, fivePrg, (dir / "next.txt").string()), err);
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(slurp(err).find("channel 1 is not free"), std::string::npos) << slurp(err);
    EXPECT_NE(
        slurp(err).find("; it runs a test: vezctl stop --host 127.0.0.2 --channel 1 stops it"),
        std::string::npos)
        << slurp(err);

    const Result stop =
        vezctlWithin(30, "stop --host 127.0.0.2 --port " + port + " --channel 1", err);
    EXPECT_EQ(stop.status, 0) << slurp(err);
    const auto stopping = stop.out.find("stopping channel 1...\n");
    ASSERT_NE(stopping, std::string::npos) << stop.out;
    EXPECT_NE(stop.out.find("\nchannel 1 is idle\n", stopping), std::string::npos) << stop.out;
    EXPECT_NE(stop.out.find("records wait in the analyzer"), std::string::npos) << stop.out;

    const Result next = vezctlWithin(120,
                                     runArgs(*sim, fivePrg, (dir / "next.txt").string()) +
                                         " --drain " + (dir / "rescue.txt").string(),
                                     err);
    ASSERT_EQ(next.status, 0) << slurp(err) << next.out;
    EXPECT_NE(next.out.find("taking the "), std::string::npos) << next.out;
    sim->stop();

    expectTheCrashedTestWhole(dir, "next");
}

// The recorder, which lets go of the records of a channel without result files as the window
// does, takes them into files with --drain before its --start of that channel.
TEST_F(VezctlStop, ARecorderDrainsACrashedRunsChannelBeforeItStartsIt) {
    const std::string ws = (dir / "ws").string();
    fs::create_directory(ws);
    ASSERT_EQ(vezctlWithin(20, "settings --dir " + ws + " --host 127.0.0.2 --prg " + fivePrg,
                           scratch.file("err.txt"))
                  .status,
              0)
        << slurp(scratch.file("err.txt"));
    const std::string log = scratch.file("record.log");
    {
        test::RecorderProcess recorder(
            {"--dir", ws, "--port", std::to_string(sim->port()), "--drain",
             "1=" + (dir / "rescue.txt").string(), "--start", "1=" + (dir / "next.txt").string()},
            log);
        ASSERT_TRUE(test::logSays(log, "channel 1 started", std::chrono::seconds(60)))
            << slurp(log);
        EXPECT_EQ(recorder.stop(SIGTERM), 0);
    }
    EXPECT_NE(slurp(log).find("channel 1 drained: wrote "), std::string::npos) << slurp(log);
    sim->stop();
    expectTheCrashedTestWhole(dir, nullptr);
}

}  // namespace
}  // namespace vez
