#pragma once
// The lab as processes: vez-sim analyzers with eight channels each, a `vezctl record` for each,
// one `vezctl ingest` following their directories into a PostgreSQL of the test's own.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "db_check.h"
#include "e2e/eight_channels.h"
#include "e2e/recorder_process.h"
#include "e2e/sim_process.h"
#include "file_text.h"
#include "pg_server.h"
#include "recording/live_state_file.h"
#include "scratch_dir.h"

namespace vez::testing {

namespace lab_processes {

using Clock = std::chrono::steady_clock;

constexpr double kSpeed = 300;
constexpr int kWarmUpSeconds = 8;  // real time for the recorders to start their channels

// Each analyzer on a loopback address of its own, as in a lab.
inline std::string address(std::size_t k) { return "127.0.0." + std::to_string(k + 2); }

}  // namespace lab_processes

class LabProcessTest : public ::testing::Test {
protected:
    using Clock = lab_processes::Clock;

    struct Workstation {
        std::filesystem::path dir;
        std::string log;
        std::unique_ptr<test::SimProcess> sim;
        std::unique_ptr<test::RecorderProcess> recorder;
        std::vector<std::string> recorderArgs() const {
            return {"--dir", dir.string(), "--port", std::to_string(sim->port())};
        }
    };

    // What the workstations record: the first `channels` channels, the analyzers keeping to the
    // wall clock for `warmUp` seconds (so that the recorders start every channel while the
    // analyzers' memories are near empty) and at `speed` times real time from then.
    struct Recording {
        int channels = kChannels;
        double speed = lab_processes::kSpeed;
        int warmUp = lab_processes::kWarmUpSeconds;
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
            std::filesystem::create_directories(w.dir);
            std::array<test::eight::ChannelSetup, kChannels> setups;
            test::eight::writeSettings(
                w.dir, lab_processes::address(static_cast<int>(stations.size())), setups);
            if (HasFatalFailure()) return;
            stations.push_back(std::move(w));
        }
    }
    // Each workstation's analyzer and recorder, each channel of `recording` recording a test into
    // the recorder's directory; back once each recorder has started its last one.
    void startRecording() {
        const auto simsStarted = Clock::now();
        for (std::size_t k = 0; k < stations.size(); ++k) {
            Workstation& w = stations[k];
            w.sim = std::make_unique<test::SimProcess>(std::vector<std::string>{
                "--address", lab_processes::address(k), "--speed", std::to_string(recording.speed),
                "--warm-up", std::to_string(recording.warmUp), "--cells", test::eight::cellList(),
                "--seed", std::to_string(k + 1)});
            std::string starts;
            for (int c = 1; c <= recording.channels; ++c) {
                starts += (c > 1 ? "," : "") + std::to_string(c) + "=" + resultName(w, c);
            }
            auto args = w.recorderArgs();
            args.insert(args.end(), {"--start", starts});
            w.recorder = std::make_unique<test::RecorderProcess>(args, w.log);
        }
        const std::string last = "channel " + std::to_string(recording.channels) + " started";
        for (const Workstation& w : stations) {
            const auto until = Clock::now() + std::chrono::seconds(120);
            while (slurp(w.log).find(last) == std::string::npos) {
                ASSERT_EQ(slurp(w.log).find("vezctl record:"), std::string::npos) << slurp(w.log);
                ASSERT_LT(Clock::now(), until) << slurp(w.log);
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        }
        // The analyzers at their speed from here.
        std::this_thread::sleep_until(simsStarted + std::chrono::seconds(recording.warmUp));
    }
    static std::string resultName(const Workstation& w, int channel) {
        return (w.dir / ("ch" + std::to_string(channel) + ".txt")).string();
    }
    void startIngester() {
        std::vector<std::string> args = {"--db", pg->url()};
        for (const Workstation& w : stations) args.insert(args.end(), {"--dir", w.dir.string()});
        reportsBefore = reports();
        ingester = std::make_unique<test::RecorderProcess>(args, ingestLog, "ingest");
    }
    // The status lines in the ingester's log; each connection's first comes after its first pass.
    long reports() const { return occurrences(slurp(ingestLog), "Z following "); }
    // Until the ingester last started has connected and made a pass over every directory.
    void waitForFirstPass() {
        const auto until = Clock::now() + std::chrono::seconds(60);
        while (reports() <= reportsBefore) {
            ASSERT_LT(Clock::now(), until) << "the ingester made no pass: " << slurp(ingestLog);
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    void stopRecorders() {
        for (Workstation& w : stations) EXPECT_EQ(w.recorder->stop(SIGINT), 0) << slurp(w.log);
    }
    std::vector<std::string> testNames() const {
        std::vector<std::string> names;
        for (const Workstation& w : stations) {
            for (int c = 1; c <= recording.channels; ++c) names.push_back(resultName(w, c));
        }
        return names;
    }
    // Every line of every workstation's event log as a key, and every row of vez.events; a number
    // the log holds twice (written again after a kill of its workstation) is one event.
    Tally eventTally() const {
        Keys files;
        for (const Workstation& w : stations) {
            std::istringstream log(slurp(w.dir / kEventsFileName));
            long long last = 0;
            for (std::string line; std::getline(log, line);) {
                const auto e = parseEventLine(line);
                if (!e || e->number <= last) continue;
                last = e->number;
                ++files[e->at + "|" + std::to_string(e->channel) + "|" + e->kind + "|" + e->detail];
            }
        }
        Keys db;
        for (const auto& f : rowsOf(pg->exec(
                 "lab",
                 "SELECT to_char(at AT TIME ZONE 'UTC', 'YYYY-MM-DD\"T\"HH24:MI:SS.MS\"Z\"'), "
                 "coalesce(channel, 0), kind, detail FROM vez.events"))) {
            ++db[f[0] + "|" + f[1] + "|" + f[2] + "|" + f[3]];
        }
        return compareKeys(files, db);
    }
    // With the recorders stopped, until the ingester has every line of the files and every event
    // (or gives up).
    void waitCaughtUp() {
        const auto until = Clock::now() + std::chrono::seconds(90);
        while (Clock::now() < until) {
            bool all = eventTally().missing == 0;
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
    // Each test once, under one id, every line of its files once; and no row in the database
    // beyond them, whatever test it is under.
    void expectEveryLineOnce() {
        long lines = 0, rawRows = 0, clkRows = 0;
        for (const std::string& name : testNames()) {
            expectSame(*pg, name);
            const TestTally t = compareTest(*pg, name);
            lines += t.raw.inFiles;
            rawRows += t.raw.inDatabase;
            clkRows += t.clk.inDatabase;
        }
        EXPECT_EQ(pg->count("SELECT count(*) FROM vez.tests"),
                  static_cast<long long>(testNames().size()));
        EXPECT_EQ(pg->count("SELECT count(*) FROM vez.points"), rawRows)
            << "points of no test's files";
        EXPECT_EQ(pg->count("SELECT count(*) FROM vez.cycles"), clkRows)
            << "CLK rows of no test's files";
        std::printf("%zu tests, %ld RAW lines in the database once each\n", testNames().size(),
                    lines);
    }
    // Every event of the logs once, and each test's start once.
    void expectEveryEventOnce() {
        const Tally t = eventTally();
        EXPECT_TRUE(t.inFiles > 0 && t.missing == 0 && t.extra == 0 && t.doubled == 0)
            << "events: " << describe(t);
        for (const std::string& name : testNames()) {
            EXPECT_EQ(pg->count("SELECT count(*) FROM vez.events WHERE kind = 'test_started' AND "
                                "detail = '" +
                                name + "'"),
                      1)
                << name;
        }
    }

    Recording recording;
    ScratchDir scratch;
    std::unique_ptr<PgServer> pg;
    std::vector<Workstation> stations;
    std::unique_ptr<test::RecorderProcess> ingester;
    std::string ingestLog = scratch.file("ingest.log");
    long reportsBefore = 0;
};

}  // namespace vez::testing
