/*
 * Builds the name and the content of a stored test's BDF export. The content is streamed:
 * readStoredPoints hands each point to the analysis, whose sink is BdfRows, which was given
 * `write` for its text. The analysis is finished before the rows, whose finish() gives the result.
 */
#include "lab/stored_bdf.h"

#include "analysis/bdf_export.h"
#include "analysis/bdf_rows.h"
#include "analysis/test_analysis.h"
#include "lab/stored_cycles.h"
#include "lab/stored_test.h"

namespace vez::lab {

std::optional<std::string> storedBdfName(Pg& db, long long testId, const std::string& institution) {
    // The cell's tests that began the same day (UTC) before this one, or the object's.
    const PgResult r = db.exec(
        "WITH me AS (SELECT t.test_id, t.started_at, coalesce(ct.ident, t.object_name) AS cell "
        "FROM vez.tests t LEFT JOIN vez.cell_tests ct ON ct.test_id = t.test_id "
        "WHERE t.test_id = $1) "
        "SELECT me.cell, to_char(me.started_at AT TIME ZONE 'UTC', 'YYYYMMDD'), "
        "(SELECT count(*) FROM vez.tests o LEFT JOIN vez.cell_tests oc ON oc.test_id = o.test_id "
        " WHERE coalesce(oc.ident, o.object_name) = me.cell AND (o.started_at AT TIME ZONE "
        "'UTC')::date = (me.started_at AT TIME ZONE 'UTC')::date AND (o.started_at, o.test_id) "
        "< (me.started_at, me.test_id)) FROM me",
        Params().integer(testId));
    if (r.rows() == 0) return std::nullopt;
    // Without a start time the date comparison in the query matches nothing, so the count is 0 and
    // the name ends in 00000000_001.
    const std::string day = r.isNull(0, 1) ? "00000000" : r.text(0, 1);
    // Adding 1000 and cutting the first digit pads with zeros: four earlier tests give 1005, then
    // "005".
    const std::string number = std::to_string(1000 + r.integer(0, 2) + 1).substr(1);
    return analysis::bdfNamePart(institution) + "__" + analysis::bdfNamePart(r.text(0, 0)) + "__" +
           day + "_" + number + ".bdf.csv";
}

bool writeStoredBdf(Pg& db, long long testId, const std::function<bool(std::string_view)>& write) {
    const PgResult t = db.exec(
        "SELECT extract(epoch FROM started_at), cardinality(channels), program, NOT EXISTS ("
        "SELECT FROM vez.cycle_spans s WHERE s.test_id = $1 AND s.cycle > (SELECT min(cycle) "
        "FROM vez.cycle_spans WHERE test_id = $1) AND NOT EXISTS (SELECT FROM vez.cycle_spans p "
        "WHERE p.test_id = $1 AND p.cycle = s.cycle - 1)) FROM vez.tests WHERE test_id = $1",
        Params().integer(testId));
    if (t.rows() == 0) return false;
    // Unix time only where the test time runs whole: no saved cycle missing between.
    std::optional<double> start;
    // The last column is true when every cycle above the lowest has its predecessor: cycles 1, 2,
    // 4 lack 3, so `start` stays empty. A lowest cycle other than 1 is no gap, and a test without
    // spans counts as whole.
    if (!t.isNull(0, 0) && t.text(0, 3) == "t") start = t.real(0, 0);
    const analysis::TestPlan plan = storedPlan(static_cast<int>(t.integer(0, 1)), t.text(0, 2));
    analysis::BdfRows rows(start, write);
    const analysis::ClkCycles clk;
    const analysis::AnalysisOptions options;
    analysis::PointAnalysis analysis(clk, plan, options, rows);
    readStoredPoints(db, testId, std::nullopt,
                     [&](const analysis::TestPoint& p) { analysis.add(p); });
    analysis.finish();
    return rows.finish();
}

}  // namespace vez::lab
