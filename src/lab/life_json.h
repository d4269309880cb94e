#pragma once
// Life figures (analysis/life_figures.h) as JSON, for the dashboard and the BDF metadata alike:
// fractions as fractions, cycles as numbers, null for what is not known.

#include <nlohmann/json.hpp>

#include "analysis/life_figures.h"

namespace vez::lab {

nlohmann::json lifeJson(const analysis::LifeFigures& life);

}  // namespace vez::lab
