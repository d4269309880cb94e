#pragma once
// What a test's header says that its figures need. The final steps run under the number after
// the last cycle, so the cycle count set tells them from a cycle. A group of channels in
// parallel tests one object, and its master's files hold the master's own channel: its share
// of the current, charge and energy (1/N of the object's) and the resistance its share sees
// (N times the object's).

#include <optional>
#include <string_view>
#include <vector>

#include "analysis/test_files.h"
#include "analysis/test_points.h"

namespace vez::analysis {

struct TestPlan {
    std::optional<long long> cycles;  // the cycles set; unknown for a header without it
    int channels = 1;                 // the channels of the group, the master among them
};

// The channels a header's first line names ("  Канал: 3" or "  Каналы: 1, 2, 3"), master
// first; empty when it names none. Only the first line names them: an object's name may hold
// anything.
std::vector<int> headerChannels(std::string_view deviceLine);

// The cycles set, when `line` (UTF-8) is the header's line that gives them.
std::optional<long long> cyclesSet(std::string_view line);

// From the header of the test's CLK file, or of its first RAW part without one.
TestPlan readTestPlan(const TestFiles& files);

// The point as the object saw it: the group's current, charge and energy, its resistance.
// The file's digits are the master's, so the texts are left empty.
TestPoint objectPoint(const TestPoint& point, int channels);

// A cycle number past the cycles set: the final steps.
inline bool isFinalSteps(const TestPlan& plan, long long cycle) {
    return plan.cycles && cycle > *plan.cycles;
}

}  // namespace vez::analysis
