// The editor's work at every 200 ms refresh: prepare 48 steps and the header of a
// full program, and the whole refresh with its view.
#include <benchmark/benchmark.h>

#include "program/editor.h"
#include "program/groups.h"
#include "program/program_prepare.h"
#include "program/step_prepare.h"
#include "program/step_types.h"

namespace {

vez::ProgramStep step(int type, const char* v1, int u1, const char* v2, int u2, const char* v3,
                      int u3) {
    vez::ProgramStep st;
    st.typeIndex = type;
    st.value1Text = v1, st.unit1 = u1;
    st.value2Text = v2, st.unit2 = u2;
    st.value3Text = v3, st.unit3 = u3;
    st.esrPeriod = 3;
    return st;
}

// Every step in use, mixing the types whose preparation does the most work.
void fillStation(vez::Station& station) {
    station.device.linkUp = true;
    station.device.deviceType = 21;
    for (auto& ch : station.channels) ch.mode = vez::kModeIdle;
    vez::TestProgram& p = station.programSet.programs[0];
    const vez::ProgramStep cycle[] = {
        step(1, "1", 0, "4.2", 0, "3", 2),  step(3, "4.2", 0, "50", 1, "2", 2),
        step(12, "1", 1, "10", 0, "20", 0), step(4, "1", 0, "3", 0, "3", 2),
        step(9, "10", 1, "3", 0, "4.2", 0), step(8, "30", 1, "", 0, "", 0)};
    // The six patterns repeat over all steps, so step 6 is the same as step 0.
    for (int s = 0; s < vez::kSteps; ++s) {
        p.steps[s] = cycle[s % 6];
        if (vez::typeListSize(s) == 14 && p.steps[s].typeIndex > 12) p.steps[s].typeIndex = 8;
    }
    p.cyclesText = "100";
    p.uMinText = "2.5", p.uMaxText = "4.25", p.iChMaxText = "2", p.iDchMaxText = "2";
    p.duText = "5", p.duUnit = 1;
    p.objectName = "Cell";
    p.rawFileName = "/data/cell";
    // These come after the program is filled, because both work on the station as it stands at the
    // call; a field set later would not pass through them.
    vez::showProgram(station, 0);
    vez::computeGroups(station);
}

void BM_PrepareStepsAndHeader(benchmark::State& state) {
    vez::Station station;
    fillStation(station);
    vez::StepRows rows;
    vez::HeaderMarks marks;
    // One untimed refresh checks that the program can be started, so the figures are not those of
    // a rejected one. After SkipWithError the timing loop does not run, so no return is needed.
    if (!vez::refreshEditor(station, [](std::string_view) { return 0; }).startEnabled) {
        state.SkipWithError("the benchmark program is not valid");
    }
    for (auto _ : state) {
        bool ok = true;
        // The call stands to the left of &&, so every step is prepared even after one has failed.
        // With the operands swapped, the first failure would skip the rest and shorten the
        // measured work.
        for (int s = 0; s < vez::kSteps; ++s) ok = vez::prepareStep(station, 0, s, rows) && ok;
        ok = vez::prepareProgramHeader(station, 0, marks) && ok;
        benchmark::DoNotOptimize(ok);
    }
}
BENCHMARK(BM_PrepareStepsAndHeader)->Unit(benchmark::kMicrosecond);

void BM_RefreshEditor(benchmark::State& state) {
    vez::Station station;
    fillStation(station);
    // A fixed 7 per byte stands in for font measuring, so "4.25" is 28 wide and no font work
    // enters the time.
    const vez::TextMeasure measure = [](std::string_view t) {
        return static_cast<int>(t.size()) * 7;
    };
    for (auto _ : state) benchmark::DoNotOptimize(vez::refreshEditor(station, measure));
}
BENCHMARK(BM_RefreshEditor)->Unit(benchmark::kMicrosecond);

}  // namespace
