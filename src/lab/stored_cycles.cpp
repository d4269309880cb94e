/*
 * Works out charge, efficiencies, ESR and retention per cycle from the rows of vez.cycles. Two
 * queries serve all the tests asked for: one gives each test's plan, the other one row per test
 * and cycle, in order. The plans must be ready first, as their channel counts scale the figures
 * and they tell which cycles are final steps.
 */
#include "lab/stored_cycles.h"

#include <algorithm>
#include <string>

namespace vez::lab {

analysis::TestPlan storedPlan(int channels, std::string_view program) {
    analysis::TestPlan plan;
    // At least 1, because the ESR is divided by it.
    plan.channels = std::max(1, channels);
    while (!program.empty()) {
        const std::size_t end = std::min(program.find('\n'), program.size());
        if (const auto cycles = analysis::cyclesSet(program.substr(0, end))) plan.cycles = cycles;
        // The last line may have no line end; the min keeps the cut within the text. When several
        // lines set the cycles, the last one counts.
        program.remove_prefix(std::min(end + 1, program.size()));
    }
    return plan;
}

std::map<long long, std::vector<analysis::CycleFigures>> storedCycles(
    Pg& db, const std::vector<long long>& tests) {
    std::map<long long, analysis::TestPlan> plans;
    const PgResult t = db.exec(
        "SELECT test_id, cardinality(channels), program FROM vez.tests WHERE test_id = "
        "ANY ($1::bigint[])",
        Params().integers(tests));
    for (int k = 0; k < t.rows(); ++k) {
        plans[t.integer(k, 0)] = storedPlan(static_cast<int>(t.integer(k, 1)), t.text(k, 2));
    }
    // The cycle line carries what the cycle gave back (Q, E) and its efficiencies against what
    // it took; step lines, where the program saves them, carry each step's charge. A cycle still
    // running has only its step lines.
    const PgResult r = db.exec(
        "SELECT test_id, cycle, bool_or(step IS NULL), -min(charge_ah) FILTER (WHERE step IS "
        "NULL), max(coulombic_efficiency) FILTER (WHERE step IS NULL), "
        "max(energy_efficiency) FILTER (WHERE step IS NULL), "
        "max(esr_ohm) FILTER (WHERE step IS NULL), "
        "sum(charge_ah) FILTER (WHERE step IS NOT NULL AND charge_ah > 0), "
        "-sum(charge_ah) FILTER (WHERE step IS NOT NULL AND charge_ah < 0) "
        "FROM vez.cycles WHERE test_id = ANY ($1::bigint[]) GROUP BY test_id, cycle "
        "ORDER BY test_id, cycle",
        Params().integers(tests));
    // No figure for NULL, zero or a negative value, so no division below is by a figure of zero.
    const auto positive = [&](int row, int column) -> std::optional<double> {
        if (r.isNull(row, column) || !(r.real(row, column) > 0)) return std::nullopt;
        return r.real(row, column);
    };
    const auto scaled = [](std::optional<double> v, double by) {
        if (v) *v *= by;
        return v;
    };
    std::map<long long, std::vector<analysis::CycleFigures>> out;
    std::map<long long, double> firstDischarge;
    for (int k = 0; k < r.rows(); ++k) {
        const long long test = r.integer(k, 0);
        const analysis::TestPlan& plan = plans[test];
        analysis::CycleFigures c;
        c.cycle = r.integer(k, 1);
        if (analysis::isFinalSteps(plan, c.cycle)) continue;
        const bool line = r.text(k, 2) == "t";
        // With a cycle line its own figure counts, even when it is missing or zero; the step lines
        // stand in only where there is no cycle line.
        const std::optional<double> dis =
            scaled(line ? positive(k, 3) : positive(k, 8), plan.channels);
        // 0 on a cycle line that did not both charge and discharge: no figure.
        c.coulombicEfficiency = line ? positive(k, 4) : std::nullopt;
        c.energyEfficiency = line ? positive(k, 5) : std::nullopt;
        c.esr = scaled(line ? positive(k, 6) : std::nullopt, 1.0 / plan.channels);
        std::optional<double> in = scaled(positive(k, 7), plan.channels);
        // Without charge on step lines, what the cycle took follows from the efficiency: 1.8 Ah
        // given back at 0.9 is 2.0 Ah taken.
        if (!in && dis && c.coulombicEfficiency) in = *dis / *c.coulombicEfficiency;
        c.chargeAh = in.value_or(0);
        c.dischargeAh = dis.value_or(0);
        if (in && dis) {
            // emplace keeps a value already there, so the first such cycle sets the base for its
            // test, which relies on the query's ORDER BY. After 2.0 Ah, a cycle of 1.8 Ah has
            // retention 0.9.
            const double first = firstDischarge.emplace(test, *dis).first->second;
            c.retention = *dis / first;
        }
        out[test].push_back(c);
    }
    return out;
}

}  // namespace vez::lab
