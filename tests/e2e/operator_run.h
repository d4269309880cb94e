#pragma once
// A test on one channel of a SimBench as the operator runs it from the window: the program
// chosen, the result file chosen, "Пуск"; at its end "Стоп", and the files let go once every
// point is fetched. Then its RAW parts and CLK file held against the simulator's truth.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "clk_check.h"
#include "program/editor.h"
#include "program/prg_file.h"
#include "program/program_prepare.h"
#include "recording/test_commands.h"
#include "result_files_check.h"
#include "sim_bench.h"

namespace vez::test {

inline std::string examplePath(const std::string& name) {
    return std::string(VEZ_SOURCE_DIR) + "/examples/" + name;
}

// Recording installed and the supercapacitor example on channel `c` with `cycles` cycles,
// every cycle saved with every point.
inline void loadSupercapExample(Station& s, int c, const std::string& cycles) {
    installRecording(s);
    ASSERT_TRUE(loadProgramInto(s, c, examplePath("supercap-esr-cycle.prg")));
    saveEveryCycle(s.programSet.programs[static_cast<std::size_t>(c)], cycles, 0);
}

// Waits for the link, chooses `resultFile` for channel `c` and starts its program.
inline void startTestInto(SimBench& bench, int c, const std::string& resultFile) {
    Station& s = bench.station;
    ASSERT_TRUE(bench.advanceUntil([&] { return s.device.linkUp; }, 2000));
    s.programSet.selected = c;
    showProgram(s, c);
    chooseResultFile(s, resultFile);
    ASSERT_FALSE(s.programSet.programs[static_cast<std::size_t>(c)].rawFileName.empty());
    ASSERT_TRUE(prepareProgram(s, c).startable());
    startTest(s, "15.12.2026 10:00:00");
    EXPECT_GT(s.requests.programRepeats, 0);
    ASSERT_TRUE(bench.advanceUntil([&] { return s.channels[static_cast<std::size_t>(c)].hasRun; }, 5000));
}

// The analyzer of the recording tests: on 127.0.0.2, 20 times faster than real time, with
// supercapacitors on its channels.
inline sim::SimulatorConfig recordingBenchConfig() {
    auto config = simConfig("127.0.0.2");
    config.speed = 20;
    return config;
}

// The supercapacitor example with `cycles` cycles started on channel `c` into `resultFile`.
inline void startSupercapTest(SimBench& bench, int c, const std::string& cycles,
                              const std::string& resultFile) {
    ASSERT_NO_FATAL_FAILURE(loadSupercapExample(bench.station, c, cycles));
    ASSERT_NO_FATAL_FAILURE(startTestInto(bench, c, resultFile));
}

// The test ends in the analyzer; "Стоп" brings the finished channel to idle, and the
// end-of-test check lets the files go once every point is fetched.
inline void finishTest(SimBench& bench, int c) {
    Station& s = bench.station;
    const ChannelState& ch = s.channels[static_cast<std::size_t>(c)];
    ASSERT_TRUE(bench.advanceUntil([&] { return ch.mode == 2; }, 900'000))
        << "mode " << int(ch.mode) << " cycle " << ch.cycle;
    stopTest(s, c, "15.12.2026 11:00:00");
    const TestProgram& p = s.programSet.programs[static_cast<std::size_t>(c)];
    ASSERT_TRUE(bench.advanceUntil([&] { return p.rawFileName.empty(); }, 120'000));
}

// Every point of the channel once in the RAW parts `dir/base-NNNNNNNN.txt` with all its
// values, every step's charge and energy, and the CLK file line by line. The RAW points.
inline std::vector<RawPoint> expectResultFilesMatchTruth(const SimBench& bench,
                                                         const std::filesystem::path& dir,
                                                         const std::string& base, int c) {
    const auto ci = static_cast<std::size_t>(c);
    const CurrentScales scales = currentScales(bench.station.deviceSteps[ci]);
    auto raw = readRawParts(dir, base, 0);
    expectRawMatchesTruth(raw, bench.truth.points, c, scales);
    expectStepTotalsMatch(raw, bench.truth.steps, c);
    expectClkMatchesTruth(dir / (base + "-CLK.txt"), bench.truth.points, c, scales,
                          bench.station.programSet.programs[ci].cycleFileMode == 0);
    return raw;
}

}  // namespace vez::test
