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
#include <set>
#include <sstream>
#include <thread>

#include "core/number_text.h"
#include "core/settings_file.h"
#include "e2e/clk_check.h"
#include "e2e/recorder_process.h"
#include "e2e/result_files_check.h"
#include "e2e/sim_process.h"
#include "e2e/truth_reader.h"
#include "program/choice_lists.h"
#include "program/editor.h"
#include "program/prg_file.h"
#include "program/program_prepare.h"
#include "recording/save_rule.h"

namespace vez {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr double kSpeed = 300;
constexpr int kWarmUpSeconds = 15;
constexpr std::uint32_t kCycles = 9999998;

long envNumber(const char* name, long fallback) {
    const char* text = std::getenv(name);
    return text ? std::strtol(text, nullptr, 10) : fallback;
}

// Each channel's cell, program, data period and save rule (every cycle, every n-th, the
// logarithmic series).
struct ChannelPlan {
    const char* cell;
    const char* program;
    int dataPeriod;  // index into the data period list: 6 = 5 s, 7 = 10 s
    double periodSeconds;
    int saveEvery;   // index into the "every n" list
    bool saveLog;
    // Whether the data period follows the current: 5 s points cannot integrate 5 s pulses,
    // so their steps' charge is not held against the simulator's own.
    bool resolvesCurrent = true;
};
constexpr std::array<ChannelPlan, kChannels> kPlans = {{
    {"supercap", "supercap-esr-cycle.prg", 7, 10, 0, false},
    {"supercap", "supercap-esr-cycle.prg", 7, 10, 12, true},
    {"li-ion", "pulse-discharge.prg", 6, 5, 1, false, false},
    {"supercap", "supercap-esr-cycle.prg", 7, 10, 2, true},
    {"li-ion", "li-ion-cc-cv-cycle.prg", 6, 5, 0, false},
    {"supercap", "supercap-esr-cycle.prg", 7, 10, 12, true},
    {"nimh", "nimh-minus-du-charge.prg", 6, 5, 0, true},
    {"supercap", "supercap-esr-cycle.prg", 7, 10, 2, false},
}};

int everyN(const ChannelPlan& plan) {
    return static_cast<int>(parseInteger(entryOf(kSaveEveryNames, plan.saveEvery)).value_or(1));
}

// What the checks need to know of a channel's program as the workstation prepared it.
struct ChannelSetup {
    test::CurrentScales scales;
    bool clkPerStep = true;
};

void writeSettings(const fs::path& dir, const std::string& address,
                   std::array<ChannelSetup, kChannels>& setups) {
    Station s;
    applyDesignDefaults(s);
    s.app.settingsDir = dir.string();
    s.analyzer.address = address;
    s.analyzer.autoConnect = true;
    for (int c = 0; c < kChannels; ++c) {
        const ChannelPlan& plan = kPlans[static_cast<std::size_t>(c)];
        ASSERT_TRUE(loadProgramInto(s, c, std::string(VEZ_SOURCE_DIR) + "/examples/" + plan.program));
        TestProgram& p = s.programSet.programs[static_cast<std::size_t>(c)];
        p.master = true;
        p.cyclesText = std::to_string(kCycles);
        p.saveEvery = plan.saveEvery;
        p.saveLog = plan.saveLog;
        p.timeFormat = 0;
        p.dataPeriod = plan.dataPeriod;
        p.cycleFileOn = true;
        ASSERT_TRUE(prepareProgram(s, c).firstInvalid.empty()) << plan.program;
        setups[static_cast<std::size_t>(c)] = {
            test::currentScales(s.deviceSteps[static_cast<std::size_t>(c)]), p.cycleFileMode == 0};
    }
    showProgram(s, 0);
    s.app.ready = true;
    saveSettings(s);
    ASSERT_TRUE(s.messages.empty()) << s.messages.take().text;
}

// The steps of the channel whose every point is in the RAW parts: of cycles the rule keeps,
// and ended before the last point taken.
std::vector<sim::StepTotals> takenSteps(const std::vector<sim::StepTotals>& steps,
                                        const std::vector<test::RawPoint>& raw,
                                        const ChannelPlan& plan, int channel) {
    std::vector<sim::StepTotals> taken;
    if (raw.empty()) return taken;
    const std::pair<long, long> last{raw.back().cycle, raw.back().step};
    for (const sim::StepTotals& s : steps) {
        const std::pair<long, long> key{static_cast<long>(s.cycle), s.stepIndex + 1L};
        if (s.channel == channel && key < last &&
            isCycleSaved(s.cycle, kCycles, everyN(plan), plan.saveLog)) {
            taken.push_back(s);
        }
    }
    return taken;
}

struct Tally {
    long points = 0, lost = 0, duplicated = 0, corrupted = 0, pending = 0, cycles = 0;
    long clkLines = 0, clkMissing = 0, clkWrong = 0;
    void add(const Tally& t) {
        points += t.points;
        lost += t.lost;
        duplicated += t.duplicated;
        corrupted += t.corrupted;
        pending += t.pending;
        cycles += t.cycles;
        clkLines += t.clkLines;
        clkMissing += t.clkMissing;
        clkWrong += t.clkWrong;
    }
};

// The RAW lines of a channel against the points the save rule keeps, in order. Points at
// the end that were not yet taken when the recorder stopped are pending, not lost. How many
// of the kept points the lines reached.
std::size_t compareRaw(const std::vector<test::RawPoint>& raw,
                       const std::vector<sim::MeasuredPoint>& kept,
                       const test::CurrentScales& scales, Tally& tally) {
    const auto holds = [&](const test::RawPoint& r, const sim::MeasuredPoint& t) {
        return test::holdsPoint(r, t, scales);
    };
    constexpr std::size_t kLookAhead = 4096;
    std::size_t j = 0;
    for (const test::RawPoint& r : raw) {
        ++tally.points;
        if (j < kept.size() && holds(r, kept[j])) {
            ++j;
            continue;
        }
        bool again = false;
        for (std::size_t back = 1; back <= std::min<std::size_t>(j, 64) && !again; ++back) {
            again = holds(r, kept[j - back]);
        }
        if (again) {
            ++tally.duplicated;
            continue;
        }
        std::size_t ahead = j;
        while (ahead < std::min(kept.size(), j + kLookAhead) && !holds(r, kept[ahead])) ++ahead;
        if (ahead < kept.size() && ahead < j + kLookAhead) {
            tally.lost += static_cast<long>(ahead - j);
            j = ahead + 1;
        } else {
            ++tally.corrupted;
        }
    }
    tally.pending += static_cast<long>(kept.size() - j);
    if (j > 0) tally.cycles = kept[j - 1].cycle;
    return j;
}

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
    bool logSays(const std::string& text) const {
        std::ifstream in(log_);
        std::stringstream all;
        all << in.rdbuf();
        return all.str().find(text) != std::string::npos;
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
    std::string cells;
    for (const ChannelPlan& plan : kPlans) cells += (cells.empty() ? "" : ",") + std::string(plan.cell);
    test::SimProcess sim({"--speed", std::to_string(kSpeed), "--warm-up",
                          std::to_string(kWarmUpSeconds), "--cells", cells, "--truth",
                          truthPath.string(), "--seed", std::to_string(seed), "--drop-after",
                          std::to_string(frames), "--silent-after", std::to_string(frames),
                          "--foreign-bytes", "5", "--split-every", "7", "--restart-clock-at",
                          std::to_string(restartAt), "--link-faults-for",
                          std::to_string(kWarmUpSeconds + seconds)});
    const std::vector<std::string> base = {"--dir", settings_.string(), "--port",
                                           std::to_string(sim.port())};
    std::string starts;
    for (int c = 1; c <= kChannels; ++c) {
        starts += (c > 1 ? "," : "") + std::to_string(c) + "=" +
                  (results_ / ("ch" + std::to_string(c) + ".txt")).string();
    }
    std::vector<std::string> first = base;
    first.insert(first.end(), {"--start", starts});
    auto recorder = std::make_unique<test::RecorderProcess>(first, log_);
    const auto startBy = Clock::now() + std::chrono::seconds(90);
    while (!logSays("channel 8 started") && Clock::now() < startBy) {
        ASSERT_FALSE(logSays("vezctl record:")) << "the recorder could not start the tests";
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    ASSERT_TRUE(logSays("channel 8 started"));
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
    // A last while without faults for the recorder to catch up, then a clean stop.
    constexpr int kCatchUpSeconds = 5;
    std::this_thread::sleep_for(std::chrono::seconds(kCatchUpSeconds));
    peakKb = std::max(peakKb, recorder->peakKb());
    EXPECT_EQ(recorder->stop(), 0);
    const std::string simSummary = sim.stop();

    const test::TruthRecord truth = test::readTruthFile(truthPath);
    Tally total;
    int stepsCompared = 0;
    for (int c = 0; c < kChannels; ++c) {
        const ChannelPlan& plan = kPlans[static_cast<std::size_t>(c)];
        const ChannelSetup& setup = setups[static_cast<std::size_t>(c)];
        const std::string name = "ch" + std::to_string(c + 1);
        const auto saved = [&](long cycle) {
            return isCycleSaved(static_cast<std::uint32_t>(cycle), kCycles, everyN(plan), plan.saveLog);
        };
        std::vector<sim::MeasuredPoint> all, kept;
        std::vector<long> keptAt;  // each kept point's index in `all`
        for (const sim::MeasuredPoint& p : truth.points) {
            if (p.channel != c) continue;
            all.push_back(p);
            if (saved(p.cycle)) {
                kept.push_back(p);
                keptAt.push_back(static_cast<long>(all.size()) - 1);
            }
        }
        const auto raw = test::readRawParts(results_, name, 0);
        Tally tally;
        const std::size_t reached = compareRaw(raw, kept, setup.scales, tally);
        const long taken = reached > 0 ? keptAt[reached - 1] : -1;
        const test::ClkTally clk = test::compareClkWithTruth(
            results_ / (name + "-CLK.txt"), all, setup.scales, taken, setup.clkPerStep, saved);
        tally.clkLines = clk.lines;
        tally.clkMissing = clk.missing;
        tally.clkWrong = clk.wrong;
        tally.duplicated += clk.duplicated;
        for (const std::string& f : clk.faults) ADD_FAILURE() << name << "-CLK.txt: " << f;
        // A slow cell may end no step in a short soak: the count is over all channels.
        if (plan.resolvesCurrent) {
            stepsCompared +=
                test::expectStepTotalsMatch(raw, takenSteps(truth.steps, raw, plan, c), c, 0);
        }
        // Caught up: what was not yet taken at the stop is what the analyzer made in the
        // moments the recorder took to stop, not the seconds of catching up after the faults.
        const long bound = static_cast<long>(2 * kSpeed / plan.periodSeconds);
        EXPECT_LE(tally.pending, bound) << name << " had not caught up at the stop";
        std::printf("channel %d: %ld cycles, %ld points, %ld CLK lines, lost %ld, duplicated %ld, "
                    "corrupted %ld, CLK lines missing %ld, CLK figures wrong %ld, not yet taken "
                    "%ld (at most %ld)\n",
                    c + 1, tally.cycles, tally.points, tally.clkLines, tally.lost,
                    tally.duplicated, tally.corrupted, tally.clkMissing, tally.clkWrong,
                    tally.pending, bound);
        total.add(tally);
    }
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
    EXPECT_GT(stepsCompared, 20);
    EXPECT_GT(total.clkLines, 50);
    EXPECT_GT(total.points, seconds * 100);
}

}  // namespace
}  // namespace vez
