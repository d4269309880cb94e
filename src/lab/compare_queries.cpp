/*
 * Gathers tests with their cycles and life figures into one JSON object for side-by-side charts.
 * compareTests does the work from a list of test ids; batchTestIds supplies such a list for a
 * batch, and cellPage uses the ids of one cell. Test rows and stored cycles are each fetched once
 * for the whole list and then joined in memory by test id.
 */
#include "lab/compare_queries.h"

#include <charconv>
#include <map>

#include "analysis/life_figures.h"
#include "lab/cell_registry.h"
#include "lab/life_json.h"
#include "lab/row_json.h"
#include "lab/stored_cycles.h"

namespace vez::lab {
namespace {

using nlohmann::json;

constexpr int kDigits = 6;

json rounded(double v) {
    char text[32];
    const auto end =
        std::to_chars(text, text + sizeof text, v, std::chars_format::general, kDigits - 1).ptr;
    double r = v;
    std::from_chars(text, end, r);
    return r;
}

// A missing figure becomes null, so the arrays keep their length.
json optional(const std::optional<double>& v) { return v ? rounded(*v) : json(); }
// For amounts of charge, where zero or less counts as no value and becomes null.
json some(double v) { return v > 0 ? rounded(v) : json(); }

// The cycles as columns; equivalent full cycles are the charge moved in and out so far over
// twice the first discharge.
json cycleColumns(const std::vector<analysis::CycleFigures>& cycles,
                  const std::optional<double>& firstDischarge) {
    // Each array gets one entry per cycle, so the same index means the same cycle in all of them.
    json cycle = json::array(), efc = json::array(), in = json::array(), out = json::array(),
         retention = json::array(), ce = json::array(), ee = json::array(), esr = json::array();
    double moved = 0;
    for (const analysis::CycleFigures& c : cycles) {
        // Added before the division, so a cycle's own charge counts in its figure. With a first
        // discharge of 2 Ah and 2 Ah in and out per cycle, the first gives 4 / 2 / 2 = 1 and the
        // second 8 / 2 / 2 = 2. Without a first discharge the whole column is null.
        moved += c.chargeAh + c.dischargeAh;
        cycle.push_back(c.cycle);
        efc.push_back(firstDischarge ? rounded(moved / 2 / *firstDischarge) : json());
        in.push_back(some(c.chargeAh));
        out.push_back(some(c.dischargeAh));
        retention.push_back(optional(c.retention));
        ce.push_back(optional(c.coulombicEfficiency));
        ee.push_back(optional(c.energyEfficiency));
        esr.push_back(optional(c.esr));
    }
    return {{"cycle", cycle},         {"efc", efc}, {"charge_ah", in}, {"discharge_ah", out},
            {"retention", retention}, {"ce", ce},   {"ee", ee},        {"esr_ohm", esr}};
}

}  // namespace

// Sets no limit on the number of tests itself; kMostCompared is applied in batchTestIds, and a
// caller with its own list must see to it.
json compareTests(Pg& db, const std::vector<long long>& tests) {
    const PgResult t =
        db.exec("SELECT t.test_id, t.object_name, t.analyzer, t.channel, ct.ident AS cell, " +
                    iso("t.started_at", "started_at") + ", " + iso("t.ended_at", "ended_at") +
                    " FROM vez.tests t LEFT JOIN vez.cell_tests ct ON ct.test_id = t.test_id "
                    "WHERE t.test_id = ANY ($1::bigint[])",
                Params().integers(tests));
    // ANY returns rows in no promised order, so they are kept by id and the loop below restores
    // the order asked.
    std::map<long long, json> rows;
    for (int k = 0; k < t.rows(); ++k) rows[t.integer(k, 0)] = rowJson(t, k);
    auto cycles = storedCycles(db, tests);
    json out = json::array();
    for (const long long id : tests) {
        const auto row = rows.find(id);
        if (row == rows.end()) continue;
        // A copy, not a move, so an id asked for twice still finds its row the second time.
        json test = row->second;
        const std::vector<analysis::CycleFigures>& c = cycles[id];
        // The life figures come first because the columns need their first discharge.
        const analysis::LifeFigures life = analysis::lifeFigures(c);
        test["life"] = lifeJson(life);
        test["cycles"] = cycleColumns(c, life.firstDischargeAh);
        out.push_back(std::move(test));
    }
    return {{"tests", std::move(out)}};
}

// The limit cuts after sorting, so in a batch with 120 tests the 20 left out belong to the last
// identifiers.
std::vector<long long> batchTestIds(Pg& db, const std::string& batch) {
    const PgResult r = db.exec(
        "SELECT ct.test_id FROM vez.cell_tests ct JOIN vez.cells c ON c.cell_id = ct.cell_id "
        "JOIN vez.tests t ON t.test_id = ct.test_id WHERE c.batch = $1 "
        "ORDER BY c.ident, t.started_at NULLS LAST, t.test_id LIMIT $2",
        Params().text(batch).integer(static_cast<long long>(kMostCompared)));
    std::vector<long long> ids;
    for (int k = 0; k < r.rows(); ++k) ids.push_back(r.integer(k, 0));
    return ids;
}

// The page carries two lists: "tests" from cellDetail, with the registry's view of each test, and
// "compare", the bare array taken out of compareTests' object. An unknown cell returns before any
// test is read.
std::optional<json> cellPage(Pg& db, const std::string& ident) {
    auto cell = cellDetail(db, ident);
    if (!cell) return std::nullopt;
    (*cell)["compare"] = compareTests(db, cellTestIds(db, ident))["tests"];
    return cell;
}

}  // namespace vez::lab
