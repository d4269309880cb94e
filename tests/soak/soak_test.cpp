// The soak: all eight channels of vez-sim at high speed, recorded by `vezctl record` through
// dropped and silent connections, foreign bytes, split frames, a device clock restart, the
// recorder killed with SIGKILL and started again, and the result directory out of reach for
// a while. Afterwards every RAW and CLK line is held against the simulator's truth, every kind
// of fault must have fired, and the recorder must have caught up by the stop. VEZ_SOAK_SECONDS
// sets the length (30 by default, as the default suite runs it), VEZ_SOAK_SEED the moments of
// the faults.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <thread>

#include "e2e/eight_channels.h"
#include "recording/live_state_file.h"
#include "e2e/recorder_process.h"
#include "e2e/sim_process.h"
#include "env_number.h"
#include "file_text.h"

namespace vez {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace test::eight;
using testing::envNumber;
using testing::slurp;

constexpr double kSpeed = 300;
constexpr int kWarmUpSeconds = 15;

class Soak : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() / ("vez_soak_" + std::to_string(::getpid()));
        settings_ = root_ / "settings";
        results_ = root_ / "results";
        away_ = root_ / "results.away";
        log_ = (root_ / "recorder.log").string();
        fs::remove_all(root_);
        fs::create_directories(settings_);
        fs::create_directories(results_);
    }
    void TearDown() override {
        if (!HasFailure()) fs::remove_all(root_);
    }
    // The result directory out of reach: a plain file stands in its place.
    void takeResultsAway() {
        fs::rename(results_, away_);
        std::ofstream(results_) << "not a directory\n";
    }
    void bringResultsBack() {
        fs::remove(results_);
        fs::rename(away_, results_);
    }

    fs::path root_, settings_, results_, away_;
    std::string log_;
};

// The faults the simulator says it injected: "..., dropped N, silent N, foreign bytes N,
// split frames N, clock restarts N".
std::map<std::string, long> injectedFaults(const std::string& summary) {
    std::map<std::string, long> counts;
    for (const char* kind : {"dropped", "silent", "foreign bytes", "split frames", "clock restarts"}) {
        const auto at = summary.find(std::string(kind) + " ");
        counts[kind] = at == std::string::npos
                           ? -1
                           : std::strtol(summary.c_str() + at + std::strlen(kind) + 1, nullptr, 10);
    }
    return counts;
}

TEST_F(Soak, EightChannelsThroughEveryFaultLoseDuplicateAndCorruptNothing) {
    const long seconds = envNumber("VEZ_SOAK_SECONDS", 30);
    const auto seed = static_cast<std::uint32_t>(envNumber("VEZ_SOAK_SEED", 1));
    std::array<ChannelSetup, kChannels> setups;
    writeSettings(settings_, "127.0.0.2", setups);
    if (HasFatalFailure()) return;

    // Faults of the simulator, per connection: the connections are dropped and fall silent by
    // turns, after a second or two of frames, well within the recorder's own restarts; the
    // clock restarts once, halfway through the faults. The link is clean for the catch-up.
    const long frames = 300;
    const double restartAt = kWarmUpSeconds + seconds / 2.0 * kSpeed;
    const auto simStarted = Clock::now();
    const fs::path truthPath = root_ / "truth.txt";
    test::SimProcess sim({"--speed", std::to_string(kSpeed), "--warm-up",
                          std::to_string(kWarmUpSeconds), "--cells", cellList(), "--truth",
                          truthPath.string(), "--seed", std::to_string(seed), "--drop-after",
                          std::to_string(frames), "--silent-after", std::to_string(frames),
                          "--foreign-bytes", "5", "--split-every", "7", "--restart-clock-at",
                          std::to_string(restartAt), "--link-faults-for",
                          std::to_string(kWarmUpSeconds + seconds)});
    const std::vector<std::string> base = {"--dir", settings_.string(), "--port",
                                           std::to_string(sim.port())};
    std::vector<std::string> first = base;
    first.insert(first.end(), {"--start", startSpec(results_)});
    auto recorder = std::make_unique<test::RecorderProcess>(first, log_);
    ASSERT_TRUE(test::allChannelsStarted(log_, std::chrono::seconds(90))) << slurp(log_);
    std::this_thread::sleep_until(simStarted + std::chrono::seconds(kWarmUpSeconds));

    // The faults of the workstation's side by turns, a kill and then the result directory out
    // of reach, at moments drawn from the seed; between two kills a connection lives long
    // enough to be dropped or to fall silent.
    std::mt19937 random(seed);
    const auto pick = [&](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    int kills = 0, outages = 0;
    long peakKb = 0;
    const auto end = Clock::now() + std::chrono::seconds(seconds);
    while (Clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(pick(2000, 4000)));
        if ((kills + outages) % 2 == 0) {
            peakKb = std::max(peakKb, recorder->peakKb());
            recorder->kill();
            ++kills;
            std::this_thread::sleep_for(std::chrono::milliseconds(pick(0, 2000)));
            recorder = std::make_unique<test::RecorderProcess>(base, log_);
        } else {
            takeResultsAway();
            ++outages;
            std::this_thread::sleep_for(std::chrono::milliseconds(pick(1000, 3000)));
            bringResultsBack();
        }
    }
    // Without faults the recorder catches up: its live state shows the link up and less than a
    // second of the analyzer's points waiting. However busy the machine, within a minute; then
    // a clean stop, and the check below holds it to that.
    const auto caughtUpBy = Clock::now() + std::chrono::seconds(60);
    const auto caughtUp = [&] {
        const auto state = parseLiveState(slurp(settings_ / kLiveStateFileName));
        return state && state->linkUp && state->recordsWaiting <= kSpeed * kChannels / 7.5;
    };
    while (!caughtUp() && Clock::now() < caughtUpBy) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    EXPECT_TRUE(caughtUp()) << "the recorder did not catch up within a minute of the last fault";
    peakKb = std::max(peakKb, recorder->peakKb());
    EXPECT_EQ(recorder->stop(), 0);
    const std::string simSummary = sim.stop();

    int stepsCompared = 0;
    const Tally total =
        checkAgainstTruth(results_, test::readTruthFile(truthPath), setups, kSpeed, stepsCompared);
    std::printf("soak: %ld s with faults, seed %u\n%s", seconds, seed, simSummary.c_str());
    std::printf("recorder: killed %d times, result directory away %d times, peak memory %ld kB\n",
                kills, outages, peakKb);
    std::printf("steps whose charge and energy match the simulator's: %d\n", stepsCompared);
    std::printf("total: %ld cycles, %ld points, %ld CLK lines; lost %ld, duplicated %ld, "
                "corrupted %ld, CLK lines missing %ld, CLK figures wrong %ld; not yet taken at "
                "the stop %ld\n",
                total.cycles, total.points, total.clkLines, total.lost, total.duplicated,
                total.corrupted, total.clkMissing, total.clkWrong, total.pending);
    EXPECT_EQ(total.lost, 0);
    EXPECT_EQ(total.duplicated, 0);
    EXPECT_EQ(total.corrupted, 0);
    EXPECT_EQ(total.clkMissing, 0);
    EXPECT_EQ(total.clkWrong, 0);
    // Every kind of fault fired.
    for (const auto& [kind, count] : injectedFaults(simSummary)) {
        EXPECT_GT(count, 0) << "the simulator injected no " << kind << ": " << simSummary;
    }
    EXPECT_GT(kills, 0);
    EXPECT_GT(outages, 0);
    // An outage that never met a write proves nothing: at least one blocked writing, and
    // writing resumed once the directory was back.
    EXPECT_NE(slurp(log_).find("Запись результатов возобновлена"), std::string::npos)
        << "no outage of the result directory blocked writing";
    EXPECT_GT(stepsCompared, 20);
    EXPECT_GT(total.clkLines, 50);
    EXPECT_GT(total.points, seconds * 100);
}

}  // namespace
}  // namespace vez
