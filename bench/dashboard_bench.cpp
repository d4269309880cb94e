// The lab's dashboard (vezctl serve) against a PostgreSQL server of the benchmark's own: the
// overview of a lab of 100 analyzers of 8 channels, 50 and 200 browsers polling it while 10 zoom
// into a test's points, a test of 10,000,000 points opened and zoomed in Chromium, and the
// ingester's lag while the dashboard is polled.
#include <benchmark/benchmark.h>
#include <httplib.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>

#include "bench_lab.h"
#include "lab/dashboard_queries.h"
#include "lab/migrations.h"
#include "lab/pg.h"
#include "lab/point_tiles.h"

namespace vez::bench {
namespace {

constexpr int kZoomers = 10;

// A test of `points` points, one a second, a charge and a discharge an hour, with its tiles as a
// migration makes them for points already there; the seconds the rows and the tiles took.
std::pair<double, double> addLongTest(testing::PgServer& pg, lab::Pg& db, long long points) {
    pg.exec("lab", R"(
        INSERT INTO vez.tests (test_key, workstation, analyzer, channel, channels, object_name,
                               result_file, program, started_at)
        VALUES ('long', 'ws1:/srv/vez', 'DUR-08 10.0.0.1', 1, '{1}', 'Элемент долгий',
                '/srv/vez/long.txt', 'Цикл: заряд, разряд', now() - interval '120 days');
        SELECT vez_ingest.points_partition(test_id) FROM vez.tests WHERE test_key = 'long')");
    const auto filled = Clock::now();
    pg.exec("lab",
            "INSERT INTO vez.points SELECT (SELECT test_id FROM vez.tests WHERE test_key = "
            "'long'), g / 7200, (g / 3600) % 2, CASE WHEN (g / "
            "3600) % 2 = 0 THEN 'CCC' ELSE 'DCC' END, g % 3600, g, 3.6 + 0.5 * "
            "sin(g * pi() / 3600) + 0.002 * random(), CASE WHEN (g / 3600) % 2 = 0 THEN "
            "1 ELSE -1 END, 0.05, 0, 0 FROM generate_series(0, " +
                std::to_string(points - 1) + ") g");
    const double insertS = std::chrono::duration<double>(Clock::now() - filled).count();
    const auto tiling = Clock::now();
    lab::buildMissingTiles(db);
    return {insertS, std::chrono::duration<double>(Clock::now() - tiling).count()};
}

// 100 analyzers of 8 channels, each running a test and with a year of tests behind it (about
// 40,000 ended tests of a week), all of them live.
void fillLab(testing::PgServer& pg) {
    lab::Pg db(pg.url());
    lab::applyMigrations(db);
    pg.exec("lab", R"(
        INSERT INTO vez.tests (test_key, workstation, analyzer, channel, channels, object_name,
                               result_file, program, started_at, ended_at, end_reason)
        SELECT format('k%s-%s-%s', a, c, w), format('ws%s:/srv/vez', a),
               format('DUR-08 10.0.%s.%s', a / 250, a % 250), c, ARRAY[c]::smallint[],
               format('Элемент %s-%s', a, c), format('/srv/vez/t%s-%s.txt', c, w), '',
               now() - (w + 1) * interval '7 days', now() - w * interval '7 days', 'completed'
        FROM generate_series(1, 100) a, generate_series(1, 8) c, generate_series(1, 50) w;
        INSERT INTO vez.tests (test_key, workstation, analyzer, channel, channels, object_name,
                               result_file, program, started_at)
        SELECT format('k%s-%s', a, c), format('ws%s:/srv/vez', a),
               format('DUR-08 10.0.%s.%s', a / 250, a % 250), c, ARRAY[c]::smallint[],
               format('Элемент %s-%s', a, c), format('/srv/vez/ch%s.txt', c), '', now()
        FROM generate_series(1, 100) a, generate_series(1, 8) c;
        INSERT INTO vez.channel_state (workstation, analyzer, channel, mode, mode_code, cycle,
                                       step, voltage_v, current_a, esr_ohm, link_up,
                                       records_waiting, writing_blocked, test, seen_at)
        SELECT format('ws%s:/srv/vez', a), format('DUR-08 10.0.%s.%s', a / 250, a % 250), c,
               'CHCC', 10, 12, 2, 3.7, 1.0, 0.012, true, 5, false,
               format('/srv/vez/ch%s.txt', c), now()
        FROM generate_series(1, 100) a, generate_series(1, 8) c;
        ANALYZE)");
}

// Browsers each asking for a target once a `period`, their starts spread over the first period,
// on connections kept alive: the time of every answer.
class Pollers {
public:
    using Target = std::function<std::string(int client, long long n)>;
    Pollers(int port, int clients, std::chrono::milliseconds period, Target target) {
        for (int k = 0; k < clients; ++k) {
            threads_.emplace_back([this, port, k, clients, period, target] {
                httplib::Client http("127.0.0.1", port);
                http.set_keep_alive(true);
                auto next = Clock::now() + period * k / clients;
                for (long long n = 0; !stop_; ++n) {
                    std::this_thread::sleep_until(next);
                    next += period;
                    const std::string path = target(k, n);
                    const auto sent = Clock::now();
                    const auto r = http.Get(path.c_str());
                    const double ms =
                        std::chrono::duration<double, std::milli>(Clock::now() - sent).count();
                    const std::lock_guard lock(mutex_);
                    (r && r->status == 200 ? ms_ : failed_).push_back(ms);
                }
            });
        }
    }
    // Stops them; the answers' times, sorted.
    std::vector<double> finish() {
        stop_ = true;
        for (std::thread& t : threads_) t.join();
        std::sort(ms_.begin(), ms_.end());
        return ms_;
    }
    std::size_t failed() const { return failed_.size(); }

private:
    std::atomic<bool> stop_ = false;
    std::vector<std::thread> threads_;
    std::mutex mutex_;
    std::vector<double> ms_, failed_;
};

Pollers overviewPollers(int port, int clients) {
    return Pollers(port, clients, std::chrono::seconds(1),
                   [](int, long long) { return "/api/overview"; });
}

// Zooming into test `id` of `seconds`: windows from an hour to a minute at places of their own.
Pollers zoomers(int port, long long id, double seconds) {
    return Pollers(
        port, kZoomers, std::chrono::milliseconds(250), [id, seconds](int k, long long n) {
            // Within the test however short it is: a window past its end would be no zoom.
            const double span = std::min(3600.0 / static_cast<double>(1 + n % 60), seconds / 2);
            const double from =
                std::fmod(static_cast<double>(k * 7919 + n * 104729), seconds - span);
            return "/api/tests/" + std::to_string(id) +
                   "/points?width=1200&from=" + std::to_string(from) +
                   "&to=" + std::to_string(from + span);
        });
}

void reportPollers(benchmark::State& state, Pollers& pollers, const std::string& prefix) {
    const std::vector<double> ms = pollers.finish();
    if (ms.empty()) return state.SkipWithError("no answer");
    state.counters[prefix + "requests"] = static_cast<double>(ms.size());
    state.counters[prefix + "failed"] = static_cast<double>(pollers.failed());
    state.counters[prefix + "p50_ms"] = ms[ms.size() / 2];
    state.counters[prefix + "p99_ms"] = ms[ms.size() * 99 / 100];
    state.counters[prefix + "max_ms"] = ms.back();
}

// What a request for the overview costs the server: the query and its JSON.
void BM_OverviewOf100AnalyzersOf8Channels(benchmark::State& state) {
    const fs::path dir = benchDir() / "overview";
    fs::remove_all(dir);
    testing::PgServer pg(dir, true);
    fillLab(pg);
    lab::Pg db(pg.url());
    std::size_t bytes = 0;
    for (auto _ : state) bytes = lab::overview(db).dump().size();
    state.counters["json_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_OverviewOf100AnalyzersOf8Channels)->Unit(benchmark::kMillisecond);

// range(0) browsers polling the overview of that lab once a second with their connections kept
// alive, while 10 zoom into a test of a million points four times a second each, for range(1)
// seconds: how long each waited for its answer.
void BM_OverviewClientsWhileZooming(benchmark::State& state) {
    const fs::path dir = benchDir() / "clients";
    fs::remove_all(dir);
    testing::PgServer pg(dir, true);
    fillLab(pg);
    lab::Pg db(pg.url());
    constexpr long long kPoints = 1'000'000;
    addLongTest(pg, db, kPoints);
    const long long id =
        std::stoll(db.exec("SELECT test_id FROM vez.tests WHERE test_key = 'long'").text(0, 0));
    Serve serve(pg.url(), dir);
    for (auto _ : state) {
        Pollers overview = overviewPollers(serve.port(), static_cast<int>(state.range(0)));
        Pollers zoom = zoomers(serve.port(), id, static_cast<double>(kPoints));
        std::this_thread::sleep_for(std::chrono::seconds(state.range(1)));
        reportPollers(state, overview, "overview_");
        reportPollers(state, zoom, "zoom_");
    }
}
BENCHMARK(BM_OverviewClientsWhileZooming)
    ->Args({50, 60})
    ->Args({200, 60})
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);

// The lag of BM_LiveLag24Channels (vez_bench_lab_bench) with range(0) browsers polling the
// dashboard's overview of that lab meanwhile and 10 zooming into one of its live tests.
void BM_LiveLag24ChannelsWithDashboards(benchmark::State& state) {
    Lab lab("lag-dashboard", 50);
    Serve serve(lab.pg->url(), benchDir() / "lag-dashboard");
    Lags lags;
    Pollers overview = overviewPollers(serve.port(), static_cast<int>(state.range(0)));
    Pollers zoom = zoomers(serve.port(), 1, 600);
    for (auto _ : state) lags = measureLags(lab, std::chrono::seconds(state.range(1)));
    reportPollers(state, overview, "overview_");
    reportPollers(state, zoom, "zoom_");
    if (lags.seconds.empty()) return state.SkipWithError("no commit reached the database");
    const std::vector<double>& s = lags.seconds;
    state.counters["commits"] = static_cast<double>(s.size());
    state.counters["lag_median_s"] = s[s.size() / 2];
    state.counters["lag_p99_s"] = s[s.size() * 99 / 100];
    state.counters["lag_worst_s"] = s.back();
}
BENCHMARK(BM_LiveLag24ChannelsWithDashboards)
    ->Args({50, 30})
    ->Args({200, 30})
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);

// A test of `range(0)` points, one a second (four months), a charge and a discharge an hour;
// its tiles made as a migration makes them for points already there; then its page opened in
// Chromium and zoomed to a minute, six times each (bench/dashboard_page.mjs).
void BM_TestPageInChromium(benchmark::State& state) {
    const fs::path dir = benchDir() / "page";
    fs::remove_all(dir);
    testing::PgServer pg(dir);
    lab::Pg db(pg.url());
    lab::applyMigrations(db);
    const auto [insertS, tilesS] = addLongTest(pg, db, state.range(0));
    Serve serve(pg.url(), dir);
    std::vector<double> first, zoom;
    for (auto _ : state) {
        const std::string command =
            "node '" + std::string(VEZ_SOURCE_DIR) +
            "/bench/dashboard_page.mjs' http://127.0.0.1:" + std::to_string(serve.port()) + " 1 6";
        FILE* p = ::popen(command.c_str(), "r");
        char line[256];
        while (p && std::fgets(line, sizeof line, p)) {
            double a = 0, b = 0;
            if (std::sscanf(line, "first %lf zoom %lf", &a, &b) == 2) {
                first.push_back(a);
                zoom.push_back(b);
            }
        }
        if (p) ::pclose(p);
    }
    if (first.size() < 2) return state.SkipWithError("the page did not draw");
    // The first page is the browser's first too (its renderer started, its scripts compiled):
    // a figure of its own. The others are the page opened again in a running browser.
    const double cold = first.front();
    first.erase(first.begin());
    std::sort(first.begin(), first.end());
    std::sort(zoom.begin(), zoom.end());
    state.counters["points"] = static_cast<double>(state.range(0));
    state.counters["insert_s"] = insertS;
    state.counters["tiles_s"] = tilesS;
    state.counters["first_chart_new_browser_ms"] = cold;
    state.counters["first_chart_median_ms"] = first[first.size() / 2];
    state.counters["first_chart_worst_ms"] = first.back();
    state.counters["zoom_1min_median_ms"] = zoom[zoom.size() / 2];
    state.counters["zoom_1min_worst_ms"] = zoom.back();
}
BENCHMARK(BM_TestPageInChromium)
    ->Arg(10'000'000)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);

}  // namespace
}  // namespace vez::bench
