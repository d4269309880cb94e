#pragma once
// The command line of vez-sim.

#include <string>
#include <vector>

#include "sim/simulator.h"

namespace vez::sim {

struct Options {
    SimulatorConfig simulator;
    bool help = false;
};

// Throws std::invalid_argument with a message naming the bad option.
Options parseOptions(const std::vector<std::string>& args);
std::string helpText();

}  // namespace vez::sim
