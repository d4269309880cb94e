#include "lab/stored_test.h"

#include <charconv>
#include <string>

#include "analysis/clk_cycles.h"
#include "analysis/csv_text.h"
#include "analysis/test_analysis.h"

namespace vez::lab {
namespace {

using nlohmann::json;

constexpr int kFetchRows = 20000;

// A value as the table holds it: the file's own digits, in SI units, never an exponent.
void appendValue(std::string& row, double v) {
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
    db.exec("BEGIN READ ONLY");
    try {
        db.exec(
            "DECLARE stored_points NO SCROLL CURSOR FOR SELECT cycle, step, mode, time_s, "
            "test_time_s, voltage_v, current_a, esr_ohm, charge_ah, energy_wh FROM vez.points "
            "WHERE " + where + " ORDER BY test_time_s",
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
                t.stepStart = !any || t.cycle != last.cycle || t.step != last.step ||
                              t.stepSeconds < last.stepSeconds;
                // What the file's own integration added since the point before in the step.
                t.dSeconds = t.stepStart ? t.stepSeconds : t.stepSeconds - last.stepSeconds;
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
        try {
            db.exec("ROLLBACK");
        } catch (const PgError&) {
        }
        throw;
    }
}

json cycleFigures(Pg& db, long long testId) {
    const PgResult r = db.exec(
        "SELECT cycle, sum(charge_ah) FILTER (WHERE step IS NOT NULL AND charge_ah > 0), "
        "-sum(charge_ah) FILTER (WHERE step IS NOT NULL AND charge_ah < 0), "
        "max(coulombic_efficiency) FILTER (WHERE step IS NULL), "
        "max(energy_efficiency) FILTER (WHERE step IS NULL), "
        "max(esr_ohm) FILTER (WHERE step IS NULL) "
        "FROM vez.cycles WHERE test_id = $1 GROUP BY cycle ORDER BY cycle",
        Params().integer(testId));
    json cycles = json::array();
    std::optional<double> firstDischarge;
    const auto figure = [&](int row, int column) -> json {
        return r.isNull(row, column) ? json() : json(r.real(row, column));
    };
    for (int k = 0; k < r.rows(); ++k) {
        json c = {{"cycle", r.integer(k, 0)},
                  {"charge_ah", figure(k, 1)},
                  {"discharge_ah", figure(k, 2)},
                  {"coulombic_efficiency", nullptr},
                  {"energy_efficiency", nullptr},
                  {"retention", nullptr},
                  {"esr_ohm", nullptr}};
        // The cycle line's efficiencies are 0 for a cycle that did not both charge and
        // discharge: no figure, as the analysis of the files has it.
        const bool both = !r.isNull(k, 1) && !r.isNull(k, 2);
        if (both) {
            c["coulombic_efficiency"] = figure(k, 3);
            c["energy_efficiency"] = figure(k, 4);
            if (!firstDischarge) firstDischarge = r.real(k, 2);
            if (*firstDischarge > 0) c["retention"] = r.real(k, 2) / *firstDischarge;
        }
        if (!r.isNull(k, 5) && r.real(k, 5) > 0) c["esr_ohm"] = r.real(k, 5);
        cycles.push_back(std::move(c));
    }
    return {{"cycles", std::move(cycles)}};
}

std::optional<json> cycleCurves(Pg& db, long long testId, long long cycle) {
    const PgResult span = db.exec(
        "SELECT first_time_s, last_time_s FROM vez.cycle_spans WHERE test_id = $1 AND cycle = $2",
        Params().integer(testId).integer(cycle));
    if (span.rows() == 0) return std::nullopt;
    const analysis::ClkCycles clk;
    const analysis::AnalysisOptions options;
    CurveCollector curves;
    analysis::PointAnalysis analysis(clk, options, curves);
    readStoredPoints(db, testId, TimeSpan{span.real(0, 0), span.real(0, 1)},
                     [&](const analysis::TestPoint& p) {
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
    if (kind == CsvKind::Points) {
        readStoredPoints(db, testId, std::nullopt, [&](const analysis::TestPoint& p) {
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
    outs[static_cast<std::size_t>(kind)] = &out;
    analysis::CsvRows rows(outs);
    const analysis::AnalysisOptions options;
    analysis::PointAnalysis analysis(clk, options, rows);
    readStoredPoints(db, testId, std::nullopt,
                     [&](const analysis::TestPoint& p) { analysis.add(p); });
    analysis.finish();
    return out.flush();
}

}  // namespace vez::lab
