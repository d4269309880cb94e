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
    // Each workstation's analyzer and recorder, every channel recording a test into the
    // recorder's directory; back once each recorder has started its eighth channel.
    void startRecording() {
        const auto simsStarted = Clock::now();
        for (std::size_t k = 0; k < stations.size(); ++k) {
            Workstation& w = stations[k];
            w.sim = std::make_unique<test::SimProcess>(
                std::vector<std::string>{"--address", lab_processes::address(k), "--speed",
                                         std::to_string(lab_processes::kSpeed), "--warm-up",
                                         std::to_string(lab_processes::kWarmUpSeconds), "--cells",
                                         test::eight::cellList(), "--seed", std::to_string(k + 1)});
            auto args = w.recorderArgs();
            args.insert(args.end(), {"--start", test::eight::startSpec(w.dir)});
            w.recorder = std::make_unique<test::RecorderProcess>(args, w.log);
        }
        for (const Workstation& w : stations) {
            ASSERT_TRUE(test::allChannelsStarted(w.log, std::chrono::seconds(120))) << slurp(w.log);
        }
        // The analyzers at their speed from here.
        std::this_thread::sleep_until(simsStarted +
                                      std::chrono::seconds(lab_processes::kWarmUpSeconds));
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
};

}  // namespace vez::testing
