#include <gtest/gtest.h>

#include "operator_run.h"
#include "scratch_dir.h"

namespace vez {
namespace {

struct Faults {
    const char* name;
    sim::Faults faults;
};

void PrintTo(const Faults& f, std::ostream* os) { *os << f.name; }

class RecordingWithSimulator : public ::testing::TestWithParam<Faults> {};

// A five-cycle supercapacitor test recorded the way the operator runs one: every point
// the analyzer stored lands in the RAW parts once, in order, and each step's charge and
// energy agree with the analyzer's own integration; every step and cycle has its CLK line.
TEST_P(RecordingWithSimulator, RawPartsHoldEveryStoredPointOnceWithTheirChargeAndEnergy) {
    const testing::ScratchDir dir;
    auto config = test::recordingBenchConfig();
    config.faults = GetParam().faults;
    test::SimBench bench(config, sim::defaultCell(sim::Chemistry::Supercap));
    Station& s = bench.station;
    const int c = 0;
    // Every sample, for a faithful integration.
    ASSERT_NO_FATAL_FAILURE(test::startSupercapTest(bench, c, "5", dir.file("cap.txt")));
    ASSERT_NO_FATAL_FAILURE(test::finishTest(bench, c));

    const auto raw = test::expectResultFilesMatchTruth(bench, dir.path(), "cap", c);
    EXPECT_GT(raw.size(), 1000u);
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
