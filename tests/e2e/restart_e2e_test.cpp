#include <gtest/gtest.h>

#include <filesystem>

#include "core/settings_file.h"
#include "operator_run.h"
#include "program/prg_file.h"
#include "recording/checkpoint.h"
#include "recording/result_files.h"
#include "scratch_dir.h"

namespace vez {
namespace {

namespace fs = std::filesystem;

// The workstation stops in the middle of a multi-cycle test and starts again from its
// settings directory while the analyzer goes on: recording continues into the same RAW and
// CLK series and every point the analyzer stored is in them exactly once, with every step's
// charge and energy as if it had never stopped. It stops by closing the window, or by being
// killed long after the last settings save, with lines written and acknowledged since.
enum class Stop { Closed, Killed };

class RestartDuringATest : public ::testing::TestWithParam<Stop> {};

TEST_P(RestartDuringATest, RecordingGoesOnWithoutLosingOrRepeatingAPoint) {
    const testing::ScratchDir scratch;
    const fs::path& dir = scratch.path();
    test::SimBench bench(test::recordingBenchConfig(), sim::defaultCell(sim::Chemistry::Supercap));
    const int c = 2;
    const auto startUp = [&](Station& s) {
        applyDesignDefaults(s);
        loadSettings(s, dir.string());
        installRecording(s);
        restoreRecording(s);
        s.analyzer.address = "127.0.0.2";
        s.analyzer.port = bench.simulator().port();
        s.app.ready = true;
    };
    {
        Station& s = bench.station;
        startUp(s);
        s.messages = MessageQueue();  // no settings file yet: the two start-up messages
        ASSERT_TRUE(loadProgramInto(s, c, test::examplePath("supercap-esr-cycle.prg")));
        for (TestProgram& each : s.programSet.programs) each.master = true;  // no groups
        test::saveEveryCycle(s.programSet.programs[c], "6", 1);
        ASSERT_NO_FATAL_FAILURE(test::startTestInto(bench, c, (dir / "cap.txt").string()));
        if (GetParam() == Stop::Killed) {
            ASSERT_TRUE(bench.advanceUntil([&] { return s.channels[c].cycle >= 2; }, 600'000));
            saveSettings(s);
            const long written = s.recording[c].pointsWritten;
            ASSERT_TRUE(bench.advanceUntil([&] { return s.channels[c].cycle >= 3; }, 600'000));
            // Well into a step, so that its charge so far exists only in the files.
            ASSERT_TRUE(bench.advanceUntil([&] { return s.recording[c].lastTime > 30; }, 600'000));
            ASSERT_GT(s.recording[c].pointsWritten, written + 20);
        } else {
            ASSERT_TRUE(bench.advanceUntil([&] { return s.channels[c].cycle >= 3; }, 600'000));
            closeAllResultFiles(s);
            saveSettings(s);
        }
        ASSERT_TRUE(s.messages.empty()) << s.messages.pending().front().text;
    }
    bench.restartWorkstation(20'000, startUp);
    Station& s = bench.station;
    EXPECT_TRUE(s.messages.empty()) << s.messages.pending().front().text;
    ASSERT_FALSE(s.programSet.programs[c].rawFileName.empty()) << "the test goes on";
    ASSERT_NO_FATAL_FAILURE(test::finishTest(bench, c));

    const auto raw = test::expectResultFilesMatchTruth(bench, dir, "cap", c);
    EXPECT_GT(raw.size(), 500u);
    EXPECT_TRUE(fs::exists(dir / "cap-00000006.txt"));
}

INSTANTIATE_TEST_SUITE_P(Stops, RestartDuringATest, ::testing::Values(Stop::Closed, Stop::Killed),
                         [](const auto& info) {
                             return info.param == Stop::Closed ? "Closed" : "Killed";
                         });

}  // namespace
}  // namespace vez
