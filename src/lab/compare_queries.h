#pragma once
// Tests side by side for the dashboard: per test, its cycles as columns (cycle number,
// equivalent full cycles, charge and discharge, retention, CE, EE, ESR) and its life figures;
// a cell's page is its registry row with the same of its tests. Figures carry six significant
// digits, enough for any chart and a twentieth of the bytes.

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "lab/pg.h"

namespace vez::lab {

// The most tests one comparison takes.
inline constexpr std::size_t kMostCompared = 100;

// The tests in the order asked; a test that is not there is left out.
nlohmann::json compareTests(Pg& db, const std::vector<long long>& tests);

// The tests of the batch's cells, by cell and then in the order they ran; at most
// kMostCompared.
std::vector<long long> batchTestIds(Pg& db, const std::string& batch);

// The cell (cell_registry.h's cellDetail) with "compare": the comparison of its tests in the
// order they ran; nullopt when there is no such cell.
std::optional<nlohmann::json> cellPage(Pg& db, const std::string& ident);

}  // namespace vez::lab
