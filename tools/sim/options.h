#pragma once
// The command line of vez-sim.

#include <optional>
#include <string>
#include <vector>

#include "sim/cell.h"
#include "sim/simulator.h"

namespace vez::sim {

struct Options {
    SimulatorConfig simulator;
    Chemistry chemistry = Chemistry::LiIon;
    std::vector<Chemistry> channelChemistries;  // from channel 1 on; the rest take `chemistry`
    std::optional<double> capacityAh;  // the chemistry's default when empty
    double initialSoc = 0.5;
    double ageFactor = 1;
    double agedCycles = 0;
    double kneeCycles = 0;
    std::string truthPath;
    std::string switchAddress;  // empty: the bench has no switch
    std::uint16_t switchPort = 5003;
    std::string comDir;  // empty: the bench has no serial instruments
    int meterCom = 1;
    int supplyCom = 4;
    bool help = false;
};

// Throws std::invalid_argument with a message naming the bad option.
Options parseOptions(const std::vector<std::string>& args);
std::string helpText();
CellParameters cellParameters(const Options& options);
// Every channel's cell, as --cell and --cells give them.
std::vector<CellParameters> channelCells(const Options& options);

}  // namespace vez::sim
