#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/station.h"
#include "core/text_file.h"
#include "clk_check.h"
#include "program/prg_file.h"
#include "program/program_prepare.h"
#include "result_files_check.h"
#include "scratch_dir.h"
#include "sim_process.h"
#include "truth_reader.h"

namespace vez {
namespace {

namespace fs = std::filesystem;

// The supercapacitor example cut to five cycles, a point every 0.1 s, every cycle saved,
// written to `path`; the station holds it as prepared for channel 1.
bool writeFiveCycleProgram(Station& s, const std::string& path) {
    const std::string example = std::string(VEZ_SOURCE_DIR) + "/examples/supercap-esr-cycle.prg";
    if (!loadProgramInto(s, 0, example)) return false;
    TestProgram& p = s.programSet.programs[0];
    test::saveEveryCycle(p, "5", 1);
    return writeTextFile(path, programFileLines(p)) && prepareProgram(s, 0).firstInvalid.empty();
}

TEST(VezctlRun, RecordsAFiveCycleTestAgainstVezSimWithEveryPointOfItsTruth) {
    const testing::ScratchDir scratch;
    const fs::path& dir = scratch.path();
    const std::string prg = (dir / "five.prg").string();
    Station program;
    ASSERT_TRUE(writeFiveCycleProgram(program, prg));
    test::SimProcess sim({"--speed", "200", "--cell", "supercap", "--truth", (dir / "truth.txt").string()});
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

}  // namespace
}  // namespace vez
