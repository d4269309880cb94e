#pragma once
// A test as the lab database holds it, read back for the dashboard: its cycle figures from the
// CLK rows, the dQ/dV of a cycle and the four CSV files of `vezctl export`, the points taken in
// their files' order through the same analysis that reads a test's files.

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>

#include "analysis/csv_rows.h"
#include "analysis/test_points.h"
#include "lab/pg.h"

namespace vez::lab {

// Each point of the test in [from, to] of its test time (all of them without), in order, read a
// batch at a time so that memory does not grow with the test. In a transaction of its own.
struct TimeSpan {
    double from = 0, to = 0;
};
void readStoredPoints(Pg& db, long long testId, std::optional<TimeSpan> span,
                      const std::function<void(const analysis::TestPoint&)>& point);

// Per cycle: charge and discharge (Ah) of its step lines, coulombic and energy efficiency and
// ESR of its cycle line, retention against the first cycle that both charged and discharged.
nlohmann::json cycleFigures(Pg& db, long long testId);

// The dQ/dV curves of the cycle's steps; nullopt when the test has no points of it.
std::optional<nlohmann::json> cycleCurves(Pg& db, long long testId, long long cycle);

// The name of the test's files (what `vezctl export` names the CSV files after).
std::optional<std::string> storedTestName(Pg& db, long long testId);

// One of the four CSV files; false when the out took not all of it.
bool writeStoredCsv(Pg& db, long long testId, analysis::CsvKind kind, analysis::CsvOut& out);

}  // namespace vez::lab
