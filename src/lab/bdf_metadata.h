#pragma once
// What stands beside a BDF file in its JSON: the cell, where and how it was tested (analyzer,
// channel, program, start), the current's sign, and its life figures.

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "analysis/life_figures.h"
#include "lab/test_header.h"

namespace vez::lab {

struct BdfSource {
    std::string institution, cell, dataFile;
    std::optional<TestHeader> header;       // none when the files hold no readable header
    std::optional<std::string> calibrated;  // the channel's calibration date, where known
};

nlohmann::json bdfMetadata(const BdfSource& source, const analysis::LifeFigures& life);

}  // namespace vez::lab
