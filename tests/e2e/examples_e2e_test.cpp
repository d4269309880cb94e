#include <gtest/gtest.h>

#include <algorithm>

#include "link/packets.h"
#include "point_check.h"
#include "program/prg_file.h"
#include "program/program_prepare.h"
#include "sim_bench.h"

namespace vez {
namespace {

struct Example {
    const char* file;
    sim::Chemistry chemistry;
    double speed;
};

void PrintTo(const Example& e, std::ostream* os) { *os << e.file; }

class ExampleOnSimulator : public ::testing::TestWithParam<Example> {};

// Every example program, prepared by the workstation and sent in its program packet,
// runs in the analyzer to its END point, and every point it stores arrives once.
TEST_P(ExampleOnSimulator, RunsToItsEndAndDeliversEveryPointOnce) {
    const Example& e = GetParam();
    auto config = test::simConfig("127.0.0.2");
    config.speed = e.speed;
    test::SimBench bench(config, sim::defaultCell(e.chemistry));
    test::PointIntake intake;
    Station& s = bench.station;
    intake.install(s);
    const int c = 1;
    s.programSet.selected = c;
    ASSERT_TRUE(loadProgramInto(s, c, std::string(VEZ_SOURCE_DIR) + "/examples/" + e.file));
    const ProgramCheck check = prepareProgram(s, c);
    ASSERT_TRUE(check.firstInvalid.empty()) << check.firstInvalid;
    // A few cycles at one point a second at most keep the run short and show the rhythm.
    s.requests.cycles[c] = std::min(s.requests.cycles[c], 2);
    s.requests.dataPeriodCode = std::max<std::uint8_t>(s.requests.dataPeriodCode, 4);

    ASSERT_TRUE(bench.advanceUntil([&] { return s.device.linkUp; }, 2000));
    s.requests.programRepeats = 50;
    ASSERT_TRUE(bench.advanceUntil([&] { return s.channels[c].mode == 2; }, 900'000))
        << "mode " << int(s.channels[c].mode) << " at cycle " << s.channels[c].cycle;
    ASSERT_TRUE(bench.advanceUntil([&] { return s.device.recordsWaiting == 0; }, 60'000));
    bench.advance(500);

    const auto& truth = bench.truth.points;
    ASSERT_GT(truth.size(), 100u);
    EXPECT_EQ(truth.back().mode, 2);
    // The final steps, where a program has them, run under the cycle count + 1.
    const auto& steps = s.deviceSteps[c];
    const bool finalSteps = std::any_of(steps.end() - 3, steps.end(),
                                        [](const DeviceStep& st) { return st.typeCode != 0; });
    EXPECT_EQ(truth.back().cycle,
              static_cast<std::uint32_t>(s.requests.cycles[c]) + (finalSteps ? 1 : 0));
    test::expectSamePoints(intake.points, truth);
    // The program's voltage limits held: no limit mode was reached.
    for (const auto& p : truth) ASSERT_LT(p.mode, 200) << "limit mode " << int(p.mode);
}

INSTANTIATE_TEST_SUITE_P(
    Examples, ExampleOnSimulator,
    ::testing::Values(Example{"li-ion-cc-cv-cycle.prg", sim::Chemistry::LiIon, 2000},
                      Example{"nimh-minus-du-charge.prg", sim::Chemistry::NiMH, 2000},
                      Example{"supercap-esr-cycle.prg", sim::Chemistry::Supercap, 50},
                      Example{"pulse-discharge.prg", sim::Chemistry::LiIon, 500}));

}  // namespace
}  // namespace vez
