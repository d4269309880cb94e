/*
 * Reads a stored test back as points, curves, cycle figures and CSV text. readStoredPoints is the
 * common source of points: it pages through them with a cursor and works out step starts and
 * increments from neighbouring rows. cycleCurves and writeStoredCsv pass the points to a
 * PointAnalysis whose sink collects the result, except that the CSV of the points themselves needs
 * no analysis. cycleFigures takes its values from storedCycles instead.
 */
#include "lab/stored_test.h"

#include <algorithm>
#include <charconv>
#include <string>

#include "analysis/clk_cycles.h"
#include "analysis/csv_text.h"
#include "analysis/test_analysis.h"
#include "analysis/test_plan.h"
#include "lab/stored_cycles.h"

namespace vez::lab {
namespace {

using nlohmann::json;

constexpr int kFetchRows = 20000;

// A value as the table holds it: the file's own digits, in SI units, never an exponent.
void appendValue(std::string& row, double v) {
    // Fixed notation can be long: the smallest doubles need over 320 characters of leading zeros
    // and digits, so 400 hold any finite value.
    char buf[400];
    row.append(buf, std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed).ptr);
}

// What the cycles' lines of the CLK file say, as analysis takes it from the file.
analysis::ClkCycles storedClkCycles(Pg& db, long long testId) {
    analysis::ClkCycles clk;
    const PgResult r = db.exec(
        "SELECT cycle, esr_charge_ohm, esr_discharge_ohm FROM vez.cycles WHERE test_id = $1 AND "
        "step IS NULL",
        Params().integer(testId));
    for (int k = 0; k < r.rows(); ++k) {
        clk.saved.insert(r.integer(k, 0));
        clk.figures[r.integer(k, 0)] = {r.real(k, 1), r.real(k, 2)};
    }
    return clk;
}

// What the test's header said of its cycles and its group, as analysis takes it from the files.
analysis::TestPlan storedTestPlan(Pg& db, long long testId) {
    const PgResult r = db.exec(
        "SELECT cardinality(channels), program FROM vez.tests WHERE test_id = $1",
        Params().integer(testId));
    if (r.rows() == 0) return {};
    return storedPlan(static_cast<int>(r.integer(0, 0)), r.text(0, 1));
}

// Keeps the dQ/dV curves of the steps that have one and drops the cycle figures. `out` fills as
// the analysis runs, so it is to be taken after finish().
class CurveCollector : public analysis::AnalysisSink {
public:
    void cycle(const analysis::CycleFigures&) override {}
    void curves(const analysis::StepCurves& c) override {
        if (c.dqdv.x.empty()) return;
        out.push_back({{"step", c.step},
                       {"direction", analysis::directionName(c.direction)},
                       {"v", c.dqdv.x},
                       {"dqdv", c.dqdv.y}});
    }
    json out = json::array();
};

}  // namespace

void readStoredPoints(Pg& db, long long testId, std::optional<TimeSpan> span,
                      const std::function<void(const analysis::TestPoint&)>& point) {
    Params p;
    p.integer(testId);
    std::string where = "test_id = $1";
    if (span) {
        where += " AND test_time_s BETWEEN $2 AND $3";
        p.real(span->from).real(span->to);
    }
    // A cursor lives within a transaction, so one is opened here: call this with none open, as the
    // COMMIT below would end the caller's. `point` runs inside it.
    db.exec("BEGIN READ ONLY");
    try {
        // The increments below compare neighbouring rows, so the order is part of the result. The
        // cursor's name is taken until the transaction ends, so a second read cannot start on this
        // connection from within `point`.
        db.exec(
            "DECLARE stored_points NO SCROLL CURSOR FOR SELECT cycle, step, mode, time_s, "
            "test_time_s, voltage_v, current_a, esr_ohm, charge_ah, energy_wh FROM vez.points "
            "WHERE " + where + " ORDER BY cycle, line, test_time_s",
            p);
        analysis::TestPoint last;
        std::string mode;
        bool any = false;
        for (;;) {
            const PgResult r =
                db.exec("FETCH " + std::to_string(kFetchRows) + " FROM stored_points");
            for (int k = 0; k < r.rows(); ++k) {
                analysis::TestPoint t;
                t.cycle = r.integer(k, 0);
                t.step = static_cast<int>(r.integer(k, 1));
                mode = r.text(k, 2);
                t.mode = mode;
                t.stepSeconds = r.real(k, 3);
                t.testSeconds = r.real(k, 4);
                t.volts = r.real(k, 5);
                t.amps = r.real(k, 6);
                t.ohms = r.real(k, 7);
                t.charge = r.real(k, 8);
                t.energy = r.real(k, 9);
                // A step also starts anew when its time falls back, as when the same step runs
                // twice in a row: step times 10, 20, 5 start a step at 5.
                t.stepStart = !any || t.cycle != last.cycle || t.step != last.step ||
                              t.stepSeconds < last.stepSeconds;
                // What the file's own integration added since the point before in the step.
                t.dSeconds = t.stepStart ? t.stepSeconds : t.stepSeconds - last.stepSeconds;
                // At a step's start there is nothing to subtract, so the whole value counts:
                // charges of 0.01 and 0.03 give increments of 0.01 and 0.02.
                t.dCharge = t.stepStart ? t.charge : t.charge - last.charge;
                t.dEnergy = t.stepStart ? t.energy : t.energy - last.energy;
                point(t);
                last = t;
                any = true;
            }
            if (r.rows() < kFetchRows) break;
        }
        db.exec("COMMIT");
    } catch (...) {
        // Also reached when `point` throws; the transaction must end before the error goes on, or
        // the next BEGIN on this connection would find it still open.
        db.rollBackAfterFailure();
        throw;
    }
}

json cycleFigures(Pg& db, long long testId) {
    const auto value = [](const std::optional<double>& v) { return v ? json(*v) : json(); };
    // storedCycles gives 0 for a charge it does not know, which goes out as null.
    const auto some = [](double v) { return v > 0 ? json(v) : json(); };
    json cycles = json::array();
    const auto stored = storedCycles(db, {testId});
    const auto of = stored.find(testId);
    if (of == stored.end()) return {{"cycles", std::move(cycles)}};
    for (const analysis::CycleFigures& c : of->second) {
        cycles.push_back({{"cycle", c.cycle},
                          {"charge_ah", some(c.chargeAh)},
                          {"discharge_ah", some(c.dischargeAh)},
                          {"coulombic_efficiency", value(c.coulombicEfficiency)},
                          {"energy_efficiency", value(c.energyEfficiency)},
                          {"retention", value(c.retention)},
                          {"esr_ohm", value(c.esr)}});
    }
    return {{"cycles", std::move(cycles)}};
}

std::optional<json> cycleCurves(Pg& db, long long testId, long long cycle) {
    const PgResult span = db.exec(
        "SELECT first_time_s, last_time_s FROM vez.cycle_spans WHERE test_id = $1 AND cycle = $2",
        Params().integer(testId).integer(cycle));
    if (span.rows() == 0) return std::nullopt;
    const analysis::ClkCycles clk;
    const analysis::TestPlan plan = storedTestPlan(db, testId);
    const analysis::AnalysisOptions options;
    CurveCollector curves;
    analysis::PointAnalysis analysis(clk, plan, options, curves);
    readStoredPoints(db, testId, TimeSpan{span.real(0, 0), span.real(0, 1)},
                     [&](const analysis::TestPoint& p) {
                         // The time window includes both ends, so a neighbouring cycle's point at
                         // the same time can come with it. Filtering after the increments are
                         // worked out does not distort them, since a change of cycle starts a
                         // step.
                         if (p.cycle == cycle) analysis.add(p);
                     });
    analysis.finish();
    return json{{"cycle", cycle}, {"curves", std::move(curves.out)}};
}

std::optional<std::string> storedTestName(Pg& db, long long testId) {
    const PgResult r = db.exec("SELECT result_file FROM vez.tests WHERE test_id = $1",
                               Params().integer(testId));
    if (r.rows() == 0) return std::nullopt;
    return r.text(0, 0);
}

bool writeStoredCsv(Pg& db, long long testId, analysis::CsvKind kind, analysis::CsvOut& out) {
    using analysis::CsvKind;
    const analysis::TestPlan plan = storedTestPlan(db, testId);
    if (kind == CsvKind::Points) {
        readStoredPoints(db, testId, std::nullopt, [&](const analysis::TestPoint& stored) {
            // This branch uses no analysis, so the channel count is applied here; in the other
            // branch the plan carries it.
            const analysis::TestPoint p = analysis::objectPoint(stored, plan.channels);
            std::string& row = out.row();
            analysis::appendInteger(row, p.cycle);
            row.push_back(',');
            analysis::appendInteger(row, p.step);
            row.push_back(',');
            row.append(p.mode);
            for (const double v : {p.stepSeconds, p.testSeconds, p.volts, p.amps, p.ohms,
                                   p.charge, p.energy}) {
                row.push_back(',');
                appendValue(row, v);
            }
            out.endRow();
        });
        return out.flush();
    }
    const analysis::ClkCycles clk = storedClkCycles(db, testId);
    std::array<analysis::CsvOut*, analysis::kCsvKinds> outs{};
    // The slots of the other kinds stay null, so `out` is the one output the rows are given.
    outs[static_cast<std::size_t>(kind)] = &out;
    analysis::CsvRows rows(outs);
    const analysis::AnalysisOptions options;
    analysis::PointAnalysis analysis(clk, plan, options, rows);
    readStoredPoints(db, testId, std::nullopt,
                     [&](const analysis::TestPoint& p) { analysis.add(p); });
    // Comes before the flush, so that rows the analysis still gives out at its end are flushed
    // too.
    analysis.finish();
    return out.flush();
}

}  // namespace vez::lab
