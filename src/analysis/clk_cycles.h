#pragma once
// What the CLK file of a test adds to its RAW parts: which cycles were saved, and the
// resistance figures of each ended cycle.

#include <map>
#include <optional>
#include <set>
#include <string>

namespace vez::analysis {

// ESRc and ESRd of a cycle line: the mean jump resistances at the cycle's step changes
// into charge and into discharge; 0 where the test measured none.
struct ClkCycle {
    double esrCharge = 0, esrDischarge = 0;
};

struct ClkCycles {
    std::set<long long> saved;              // every cycle with a line in the file
    std::map<long long, ClkCycle> figures;  // the cycles whose cycle line reads
};

// nullopt when the file cannot be read; an empty path gives empty figures.
std::optional<ClkCycles> readClkCycles(const std::string& path);

}  // namespace vez::analysis
