#pragma once
// The cycle figures of tests as the lab database holds them, from their CLK rows, for many tests
// in one query: what the test page charts, what a cell's page and the comparison chart, and what
// their life figures are made of.

#include <map>
#include <string_view>
#include <vector>

#include "analysis/cycle_summary.h"
#include "analysis/test_plan.h"
#include "lab/pg.h"

namespace vez::lab {

// What a test's header said of its cycles and its group, as analysis takes it from the files.
analysis::TestPlan storedPlan(int channels, std::string_view program);

// Per test that has any, its cycles in order: charge and discharge (Ah) of its step lines or
// its cycle line, coulombic and energy efficiency and ESR of its cycle line, retention against
// the first cycle that both charged and discharged; the object's (a group's master holds its
// share); the final steps left out.
std::map<long long, std::vector<analysis::CycleFigures>> storedCycles(
    Pg& db, const std::vector<long long>& tests);

}  // namespace vez::lab
