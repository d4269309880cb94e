// The comparison of tests as the dashboard answers /api/compare: 40 tests of 1,000 cycles each
// read from vez.cycles, their life figures computed and the answer made as JSON, against a
// PostgreSQL server of the benchmark's own; and the compare page of them drawn in Chromium.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "bench_lab.h"
#include "lab/compare_queries.h"
#include "lab/migrations.h"
#include "lab/pg.h"
#include "lab/stored_cycles.h"

namespace vez::bench {
namespace {

// `tests` tests of `cycles` cycles, each cell fading at its own pace with a knee of its own,
// every cycle with its step lines (a charge and a discharge) and its cycle line, as the
// ingester keeps them.
std::vector<long long> fillTests(testing::PgServer& pg, int tests, int cycles) {
    pg.exec("lab",
            "INSERT INTO vez.tests (test_key, workstation, analyzer, channel, channels, "
            "object_name, result_file, program, started_at) SELECT 'k' || n, 'ws', "
            "'DUR-08 10.0.0.1', 1 + n % 8, ARRAY[1 + n % 8]::smallint[], "
            "format('B7-%s', lpad(n::text, 2, '0')), 'r.txt', '', now() - n * "
            "interval '1 day' FROM generate_series(1, " +
                std::to_string(tests) + ") n");
    pg.exec(
        "lab",
        "WITH f AS (SELECT test_id, c, 2.5 * (1 - 0.0002 * (1 + test_id % 7) * c - CASE WHEN "
        "c > 500 + 20 * (test_id % 10) THEN 1e-6 * (c - 500 - 20 * (test_id % 10)) ^ 2 ELSE "
        "0 END) * (1 + 0.002 * random()) AS q FROM vez.tests, generate_series(1, " +
            std::to_string(cycles) +
            ") c) "
            "INSERT INTO vez.cycles (test_id, cycle, step, mode, duration_s, end_voltage_v, "
            "end_current_a, esr_ohm, charge_ah, energy_wh, capacitance_f, esr_charge_ohm, "
            "esr_discharge_ohm, leakage_current_a, coulombic_efficiency, energy_efficiency) "
            "SELECT test_id, c, s, m, 3600, 3.5, 0, 0.03, ch, ch * 3.7, 0, 0, 0, NULL, NULL, NULL "
            "FROM f, LATERAL (VALUES (1::smallint, 'CCC', q / 0.995), (2::smallint, 'DCC', -q)) "
            "v(s, m, ch) UNION ALL SELECT test_id, c, NULL, NULL, 7200, 3.0, 0, 0.03 + 1e-5 * c, "
            "-q, -q * 3.6, 0, 0.03, 0.031, 0, 0.995, 0.94 FROM f");
    const std::string ids = pg.exec("lab", "SELECT string_agg(test_id::text, ',') FROM vez.tests");
    std::vector<long long> out;
    std::stringstream in(ids);
    for (std::string id; std::getline(in, id, ',');) out.push_back(std::stoll(id));
    return out;
}

// range(2): 1 the whole answer (the queries, the figures, the JSON text), 0 the cycles' query
// alone.
void BM_CompareApi(benchmark::State& state) {
    const fs::path dir = benchDir() / "compare";
    fs::remove_all(dir);
    testing::PgServer pg(dir);
    lab::Pg db(pg.url());
    lab::applyMigrations(db);
    const std::vector<long long> ids =
        fillTests(pg, static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    pg.exec("lab", "ANALYZE");
    std::size_t bytes = 0;
    for (auto _ : state) {
        if (state.range(2) == 0) {
            bytes = lab::storedCycles(db, ids).size();
        } else {
            bytes = lab::compareTests(db, ids).dump().size();
        }
    }
    state.counters["tests"] = static_cast<double>(ids.size());
    state.counters["cycles_each"] = static_cast<double>(state.range(1));
    state.counters["answer_MB"] = static_cast<double>(bytes) / (1 << 20);
}
BENCHMARK(BM_CompareApi)
    ->Args({40, 1000, 0})
    ->Args({40, 1000, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The compare page of 40 tests of 1,000 cycles opened in Chromium six times
// (bench/compare_page.mjs): from the navigation's start to the frame that shows the charts.
void BM_ComparePageInChromium(benchmark::State& state) {
    const fs::path dir = benchDir() / "compare-page";
    fs::remove_all(dir);
    testing::PgServer pg(dir);
    lab::Pg db(pg.url());
    lab::applyMigrations(db);
    const std::vector<long long> ids = fillTests(pg, 40, 1000);
    pg.exec("lab", "ANALYZE");
    std::string list;
    for (const long long id : ids) list += (list.empty() ? "" : ",") + std::to_string(id);
    Serve serve(pg.url(), dir);
    std::vector<double> first;
    for (auto _ : state) {
        const std::string command =
            "node '" + std::string(VEZ_SOURCE_DIR) +
            "/bench/compare_page.mjs' http://127.0.0.1:" + std::to_string(serve.port()) + " " +
            list + " 6";
        FILE* p = ::popen(command.c_str(), "r");
        char line[256];
        while (p && std::fgets(line, sizeof line, p)) {
            double a = 0;
            if (std::sscanf(line, "first %lf", &a) == 1) first.push_back(a);
        }
        if (p) ::pclose(p);
    }
    if (first.size() < 2) return state.SkipWithError("the page did not draw");
    // The first is the browser's first too (its renderer started, its scripts compiled).
    const double cold = first.front();
    first.erase(first.begin());
    std::sort(first.begin(), first.end());
    state.counters["first_draw_new_browser_ms"] = cold;
    state.counters["first_draw_median_ms"] = first[first.size() / 2];
    state.counters["first_draw_worst_ms"] = first.back();
}
BENCHMARK(BM_ComparePageInChromium)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

}  // namespace
}  // namespace vez::bench
