#pragma once
// The lab's cells (vez.cells): what each is, and which tests are its. A test is a cell's when
// `vezctl cells link` said so, or else when its object's name is the cell's identifier or begins
// with it and a blank (vez.cell_tests). Every value goes to the server bound.

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "lab/pg.h"

namespace vez::lab {

struct CellRecord {
    std::string ident;
    std::optional<std::string> family, maker, chemistry, batch;
    std::optional<double> nominalCapacityAh;
    std::optional<std::string> receivedOn;  // YYYY-MM-DD
    std::string notes;
};

// The names of the columns, as the import's header row and the JSON give them.
inline constexpr const char* kCellColumns[] = {
    "ident", "family",      "maker", "chemistry", "nominal_capacity_ah",
    "batch", "received_on", "notes"};

// Adds the cell, or with `replace` changes the one of its identifier. A family it names that
// the registry does not know is added by name. Throws PgError (a cell already there without
// `replace`, a date that is none).
void putCell(Pg& db, const CellRecord& cell, bool replace);
// All the cells in one transaction: all of them or none.
void putCells(Pg& db, const std::vector<CellRecord>& cells);

// The cells, of one batch when it is given, in order of identifier.
nlohmann::json listCells(Pg& db, const std::optional<std::string>& batch);

// The cell and its tests in order of their start; nullopt when there is no such cell.
std::optional<nlohmann::json> cellDetail(Pg& db, const std::string& ident);

// The tests of the cell, in order of their start.
std::vector<long long> cellTestIds(Pg& db, const std::string& ident);

enum class LinkResult { Linked, NoSuchTest, NoSuchCell };
LinkResult linkTest(Pg& db, long long testId, const std::string& ident);

}  // namespace vez::lab
