/*
 * Keeps the cells in the database and answers which tests belong to them. Writes go through
 * putCell, alone or in putCells' transaction, and linkTest ties a test to a cell by hand. Reads
 * share one column list, in which a cell's own maker, chemistry and capacity come before its
 * family's, and they find tests through vez.cell_tests.
 */
#include "lab/cell_registry.h"

#include "lab/row_json.h"

namespace vez::lab {
namespace {

// The order of binding must match $1 to $8 in putCell. The capacity comes last, as $8, because it
// is bound as either a real or a null.
Params cellParams(const CellRecord& c) {
    Params p;
    p.text(c.ident)
        .optionalText(c.family)
        .optionalText(c.maker)
        .optionalText(c.chemistry)
        .optionalText(c.batch)
        .optionalText(c.receivedOn)
        .text(c.notes);
    return c.nominalCapacityAh ? p.real(*c.nominalCapacityAh) : p.null();
}

// Relies on the query naming vez.cells c and vez.cell_families f. With a LEFT JOIN, a cell without
// a family still appears, with its own values alone.
std::string cellColumns() {
    return "c.ident, c.family, coalesce(c.maker, f.maker) AS maker, "
           "coalesce(c.chemistry, f.chemistry) AS chemistry, "
           "coalesce(c.nominal_capacity_ah, f.nominal_capacity_ah) AS nominal_capacity_ah, "
           "c.batch, c.received_on::text AS received_on, c.notes";
}

}  // namespace

void putCell(Pg& db, const CellRecord& cell, bool replace) {
    // A family already there is left untouched, so its maker, chemistry and capacity survive.
    if (cell.family) {
        db.exec("INSERT INTO vez.cell_families (family) VALUES ($1) ON CONFLICT DO NOTHING",
                Params().text(*cell.family));
    }
    std::string sql =
        "INSERT INTO vez.cells (ident, family, maker, chemistry, batch, received_on, notes, "
        "nominal_capacity_ah) VALUES ($1, $2, $3, $4, $5, $6::date, $7, $8)";
    if (replace) {
        // The update sets every column but the identifier from the same parameters, nulls
        // included: a value missing from the new record clears the stored one.
        sql +=
            " ON CONFLICT (ident) DO UPDATE SET family = $2, maker = $3, chemistry = $4, "
            "batch = $5, received_on = $6::date, notes = $7, nominal_capacity_ah = $8";
    }
    db.exec(sql, cellParams(cell));
}

// Families added on the way are undone with the cells. An identifier listed twice is no error,
// since each cell has its own statement and the later one wins. Do not call this inside an open
// transaction: PostgreSQL does not nest BEGIN, and the COMMIT here would end the outer one.
void putCells(Pg& db, const std::vector<CellRecord>& cells) {
    db.exec("BEGIN");
    try {
        for (const CellRecord& c : cells) putCell(db, c, true);
        db.exec("COMMIT");
    } catch (...) {
        db.rollBackAfterFailure();
        throw;
    }
}

nlohmann::json listCells(Pg& db, const std::optional<std::string>& batch) {
    Params p;
    std::string where;
    // The condition and its parameter are added together, so the statement has a $1 exactly when a
    // value is bound.
    if (batch) {
        where = " WHERE c.batch = $1";
        p.text(*batch);
    }
    return rowsJson(db.exec("SELECT " + cellColumns() +
                                ", (SELECT count(*) FROM vez.cell_tests ct WHERE ct.cell_id = "
                                "c.cell_id) AS tests FROM vez.cells c LEFT JOIN "
                                "vez.cell_families f ON f.family = c.family" +
                                where + " ORDER BY c.ident",
                            p));
}

std::optional<nlohmann::json> cellDetail(Pg& db, const std::string& ident) {
    const PgResult c = db.exec("SELECT " + cellColumns() +
                                   " FROM vez.cells c LEFT JOIN vez.cell_families f ON "
                                   "f.family = c.family WHERE c.ident = $1",
                               Params().text(ident));
    if (c.rows() == 0) return std::nullopt;
    nlohmann::json out = {{"cell", rowJson(c, 0)}};
    out["tests"] = rowsJson(db.exec(
        "SELECT t.test_id, t.object_name, t.workstation, t.analyzer, t.channel, ct.linked, " +
            iso("t.started_at", "started_at") + ", " + iso("t.ended_at", "ended_at") +
            " FROM vez.cell_tests ct JOIN vez.tests t ON t.test_id = ct.test_id "
            "WHERE ct.ident = $1 ORDER BY t.started_at NULLS LAST, t.test_id",
        Params().text(ident)));
    return out;
}

// Uses the same ordering as cellDetail's list, with test_id settling equal starts, so the two line
// up.
std::vector<long long> cellTestIds(Pg& db, const std::string& ident) {
    const PgResult r = db.exec(
        "SELECT ct.test_id FROM vez.cell_tests ct JOIN vez.tests t ON t.test_id = ct.test_id "
        "WHERE ct.ident = $1 ORDER BY t.started_at NULLS LAST, t.test_id",
        Params().text(ident));
    std::vector<long long> ids;
    for (int k = 0; k < r.rows(); ++k) ids.push_back(r.integer(k, 0));
    return ids;
}

// The cell is looked up first, so when neither exists the answer is NoSuchCell.
LinkResult linkTest(Pg& db, long long testId, const std::string& ident) {
    const PgResult cell =
        db.exec("SELECT cell_id FROM vez.cells WHERE ident = $1", Params().text(ident));
    if (cell.rows() == 0) return LinkResult::NoSuchCell;
    // Selecting from vez.tests inserts nothing when the test is missing, and the affected count of
    // 0 then tells NoSuchTest. A test has one link at most: linking it again moves it to the new
    // cell and renews linked_at.
    const PgResult done = db.exec(
        "INSERT INTO vez.test_cells (test_id, cell_id) SELECT test_id, $2 FROM vez.tests WHERE "
        "test_id = $1 ON CONFLICT (test_id) DO UPDATE SET cell_id = $2, linked_at = now()",
        Params().integer(testId).integer(cell.integer(0, 0)));
    return done.affected() == 0 ? LinkResult::NoSuchTest : LinkResult::Linked;
}

}  // namespace vez::lab
