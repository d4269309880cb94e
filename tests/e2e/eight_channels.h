#pragma once
// Eight channels of vez-sim with the programs the soak and the power-cut test record: each
// channel's cell, program, data period and save rule, the settings directory that runs them
// with `vezctl record`, and the check of what it recorded against the simulator's truth.

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "clk_check.h"
#include "core/number_text.h"
#include "core/settings_file.h"
#include "program/choice_lists.h"
#include "program/editor.h"
#include "program/prg_file.h"
#include "program/program_prepare.h"
#include "recording/save_rule.h"
#include "result_files_check.h"
#include "truth_reader.h"

namespace vez::test::eight {

namespace fs = std::filesystem;

inline constexpr std::uint32_t kCycles = 9999998;
inline constexpr std::size_t kRecordsPerFrame = 33;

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
inline constexpr std::array<ChannelPlan, kChannels> kPlans = {{
    {"supercap", "supercap-esr-cycle.prg", 7, 10, 0, false},
    {"supercap", "supercap-esr-cycle.prg", 7, 10, 12, true},
    {"li-ion", "pulse-discharge.prg", 6, 5, 1, false, false},
    {"supercap", "supercap-esr-cycle.prg", 7, 10, 2, true},
    {"li-ion", "li-ion-cc-cv-cycle.prg", 6, 5, 0, false},
    {"supercap", "supercap-esr-cycle.prg", 7, 10, 12, true},
    {"nimh", "nimh-minus-du-charge.prg", 6, 5, 0, true},
    {"supercap", "supercap-esr-cycle.prg", 7, 10, 2, false},
}};

inline int everyN(const ChannelPlan& plan) {
    return static_cast<int>(parseInteger(entryOf(kSaveEveryNames, plan.saveEvery)).value_or(1));
}

// What the checks need to know of a channel's program as the workstation prepared it.
struct ChannelSetup {
    CurrentScales scales;
    bool clkPerStep = true;
};

inline void writeSettings(const fs::path& dir, const std::string& address,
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
            currentScales(s.deviceSteps[static_cast<std::size_t>(c)]), p.cycleFileMode == 0};
    }
    showProgram(s, 0);
    s.app.ready = true;
    saveSettings(s);
    ASSERT_TRUE(s.messages.empty()) << s.messages.take().text;
}

// The steps of the channel whose every point is in the RAW parts: of cycles the rule keeps,
// and ended before the last point taken.
inline std::vector<sim::StepTotals> takenSteps(const std::vector<sim::StepTotals>& steps,
                                        const std::vector<RawPoint>& raw,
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
// the end that the lines do not reach are pending here; the caller holds them against what
// the analyzer let go of. How many of the kept points the lines reached.
inline std::size_t compareRaw(const std::vector<RawPoint>& raw,
                       const std::vector<sim::MeasuredPoint>& kept,
                       const CurrentScales& scales, Tally& tally) {
    const auto holds = [&](const RawPoint& r, const sim::MeasuredPoint& t) {
        return holdsPoint(r, t, scales);
    };
    constexpr std::size_t kLookAhead = 4096;
    std::size_t j = 0;
    for (const RawPoint& r : raw) {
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

// "supercap,supercap,li-ion,..." for `vez-sim --cells`.
inline std::string cellList() {
    std::string cells;
    for (const ChannelPlan& plan : kPlans) cells += (cells.empty() ? "" : ",") + std::string(plan.cell);
    return cells;
}

// "1=DIR/ch1.txt,2=..." for `vezctl record --start`.
inline std::string startSpec(const fs::path& results) {
    std::string starts;
    for (int c = 1; c <= kChannels; ++c) {
        starts += (c > 1 ? "," : "") + std::to_string(c) + "=" +
                  (results / ("ch" + std::to_string(c) + ".txt")).string();
    }
    return starts;
}

// Every channel's RAW parts and CLK file in `results` against the truth, a line a channel
// printed. With `caughtUpAt` (the simulator's speed), what was not yet taken at the stop must
// be what the analyzer made in the moments the recorder took to stop: the recorder had caught
// up. The totals; the steps whose charge and energy were compared in `stepsCompared`.
inline Tally checkAgainstTruth(const fs::path& results, const TruthRecord& truth,
                               const std::array<ChannelSetup, kChannels>& setups,
                               std::optional<double> caughtUpAt, int& stepsCompared) {
    Tally total;
    EXPECT_GT(truth.released, 0u) << "the simulator wrote no release to its truth file";
    for (int c = 0; c < kChannels; ++c) {
        const ChannelPlan& plan = kPlans[static_cast<std::size_t>(c)];
        const ChannelSetup& setup = setups[static_cast<std::size_t>(c)];
        const std::string name = "ch" + std::to_string(c + 1);
        const auto saved = [&](long cycle) {
            return isCycleSaved(static_cast<std::uint32_t>(cycle), kCycles, everyN(plan), plan.saveLog);
        };
        std::vector<sim::MeasuredPoint> all, kept;
        std::vector<long> keptAt;  // each kept point's index in `all`
        std::size_t keptReleased = 0;  // of them, acknowledged to the analyzer
        for (std::size_t k = 0; k < truth.points.size(); ++k) {
            const sim::MeasuredPoint& p = truth.points[k];
            if (p.channel != c) continue;
            all.push_back(p);
            if (saved(p.cycle)) {
                kept.push_back(p);
                keptAt.push_back(static_cast<long>(all.size()) - 1);
                if (k < truth.released) ++keptReleased;
            }
        }
        const auto raw = readRawParts(results, name, 0);
        Tally tally;
        const std::size_t reached = compareRaw(raw, kept, setup.scales, tally);
        // What the analyzer let go of is gone from it: every such point must be in the files.
        // Beyond it the files may hold one frame at most, made durable but not yet
        // acknowledged when the recorder stopped (the analyzer sends it again).
        if (reached < keptReleased) {
            tally.lost += static_cast<long>(keptReleased - reached);
            ADD_FAILURE() << name << ": " << keptReleased - reached
                          << " points acknowledged to the analyzer are not in the files";
        }
        EXPECT_LE(reached, keptReleased + kRecordsPerFrame)
            << name << ": more points in the files than the analyzer handed over";
        const long taken = reached > 0 ? keptAt[reached - 1] : -1;
        const ClkTally clk = compareClkWithTruth(
            results / (name + "-CLK.txt"), all, setup.scales, taken, setup.clkPerStep, saved);
        tally.clkLines = clk.lines;
        tally.clkMissing = clk.missing;
        tally.clkWrong = clk.wrong;
        tally.duplicated += clk.duplicated;
        for (const std::string& f : clk.faults) ADD_FAILURE() << name << "-CLK.txt: " << f;
        // A slow cell may end no step in a short soak: the count is over all channels.
        if (plan.resolvesCurrent) {
            stepsCompared +=
                expectStepTotalsMatch(raw, takenSteps(truth.steps, raw, plan, c), c, 0);
        }
        // Caught up: what was not yet taken at the stop is what the analyzer made in the
        // moments the recorder took to stop, not the seconds of catching up after the faults.
        const long bound = caughtUpAt ? static_cast<long>(2 * *caughtUpAt / plan.periodSeconds) : -1;
        if (caughtUpAt) {
            EXPECT_LE(tally.pending, bound) << name << " had not caught up at the stop";
        }
        std::printf("channel %d: %ld cycles, %ld points, %ld CLK lines, lost %ld, duplicated %ld, "
                    "corrupted %ld, CLK lines missing %ld, CLK figures wrong %ld, not yet taken "
                    "%ld%s\n",
                    c + 1, tally.cycles, tally.points, tally.clkLines, tally.lost,
                    tally.duplicated, tally.corrupted, tally.clkMissing, tally.clkWrong,
                    tally.pending,
                    caughtUpAt ? (" (at most " + std::to_string(bound) + ")").c_str() : "");
        total.add(tally);
    }
    return total;
}

}  // namespace vez::test::eight
