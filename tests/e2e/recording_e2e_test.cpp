#include <gtest/gtest.h>

#include <filesystem>

#include "program/editor.h"
#include "program/groups.h"
#include "program/prg_file.h"
#include "program/program_prepare.h"
#include "recording/test_commands.h"
#include "result_files_check.h"
#include "sim_bench.h"

namespace vez {
namespace {

namespace fs = std::filesystem;

struct Faults {
    const char* name;
    sim::Faults faults;
};

void PrintTo(const Faults& f, std::ostream* os) { *os << f.name; }

class RecordingWithSimulator : public ::testing::TestWithParam<Faults> {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("vez_rec_e2e_" + std::to_string(::getpid()) + "_" +
                                           std::string(GetParam().name));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
};

// A five-cycle supercapacitor test recorded the way the operator runs one: every point
// the analyzer stored lands in the RAW parts once, in order, and each step's charge and
// energy agree with the analyzer's own integration.
TEST_P(RecordingWithSimulator, RawPartsHoldEveryStoredPointOnceWithTheirChargeAndEnergy) {
    auto config = test::simConfig("127.0.0.2");
    config.speed = 20;
    config.faults = GetParam().faults;
    test::SimBench bench(config, sim::defaultCell(sim::Chemistry::Supercap));
    Station& s = bench.station;
    installRecording(s);
    const int c = 0;
    ASSERT_TRUE(loadProgramInto(s, c, std::string(VEZ_SOURCE_DIR) + "/examples/supercap-esr-cycle.prg"));
    TestProgram& p = s.programSet.programs[c];
    test::saveEveryCycle(p, "5", 0);  // every sample, for a faithful integration
    ASSERT_TRUE(bench.advanceUntil([&] { return s.device.linkUp; }, 2000));

    s.programSet.selected = c;
    showProgram(s, c);
    chooseResultFile(s, (dir / "cap.txt").string());
    ASSERT_FALSE(p.rawFileName.empty());
    ASSERT_TRUE(prepareProgram(s, c).startable());
    startTest(s, "15.12.2026 10:00:00");
    EXPECT_GT(s.requests.programRepeats, 0);
    ASSERT_TRUE(bench.advanceUntil([&] { return s.channels[c].hasRun; }, 5000));
    // The test ends in the analyzer; "Стоп" brings the finished channel to idle, and the
    // end-of-test check lets the files go once every point is fetched.
    ASSERT_TRUE(bench.advanceUntil([&] { return s.channels[c].mode == 2; }, 900'000))
        << "mode " << int(s.channels[c].mode) << " cycle " << s.channels[c].cycle;
    stopTest(s, c, "15.12.2026 11:00:00");
    ASSERT_TRUE(bench.advanceUntil([&] { return p.rawFileName.empty(); }, 120'000));

    const auto raw = test::readRawParts(dir, "cap", 0);
    ASSERT_GT(raw.size(), 1000u);
    test::expectRawMatchesTruth(raw, bench.truth.points, c);
    test::expectStepTotalsMatch(raw, bench.truth.steps, c);
    EXPECT_TRUE(fs::exists(dir / "cap-CLK.txt"));
    EXPECT_TRUE(s.messages.empty()) << s.messages.pending().front().text;
}

sim::Faults faulty() {
    sim::Faults f;
    f.dropAfterFrames = 400;
    f.foreignBytes = 29;
    f.splitEvery = 4;
    return f;
}

INSTANTIATE_TEST_SUITE_P(Links, RecordingWithSimulator,
                         ::testing::Values(Faults{"clean", {}}, Faults{"faulty", faulty()}));

}  // namespace
}  // namespace vez
