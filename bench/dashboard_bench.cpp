// The lab's dashboard (vezctl serve) against a PostgreSQL server of the benchmark's own: the
// overview of a lab of 100 analyzers of 8 channels, 50 browsers polling it, a test of 10,000,000
// points opened and zoomed in Chromium, and the ingester's lag while the dashboard is polled.
#include <benchmark/benchmark.h>
#include <httplib.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <sstream>

#include "bench_lab.h"
#include "lab/dashboard_queries.h"
#include "lab/migrations.h"
#include "lab/pg.h"
#include "lab/point_tiles.h"

namespace vez::bench {
namespace {

constexpr int kClients = 50;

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

// `vezctl serve` over `url` on a free loopback port.
class Serve {
public:
    Serve(const std::string& url, const fs::path& dir)
        : log_((dir / "serve.log").string()),
          process_({"--db", url, "--listen", "127.0.0.1:0"}, log_, "serve") {
        const std::string said = "dashboard at http://127.0.0.1:";
        for (int k = 0; k < 500 && port_ == 0; ++k) {
            std::ifstream in(log_);
            std::stringstream text;
            text << in.rdbuf();
            if (const auto at = text.str().find(said); at != std::string::npos) {
                port_ = std::stoi(text.str().substr(at + said.size()));
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    ~Serve() { process_.stop(SIGTERM); }
    int port() const { return port_; }

private:
    std::string log_;
    test::RecorderProcess process_;
    int port_ = 0;
};

// Browsers polling the overview once a second each, their starts spread over the first second:
// the time of every answer.
class OverviewPollers {
public:
    OverviewPollers(int port, int clients) {
        for (int k = 0; k < clients; ++k) {
            threads_.emplace_back([this, port, k, clients] {
                httplib::Client http("127.0.0.1", port);
                auto next = Clock::now() + std::chrono::milliseconds(1000 * k / clients);
                while (!stop_) {
                    std::this_thread::sleep_until(next);
                    next += std::chrono::seconds(1);
                    const auto sent = Clock::now();
                    const auto r = http.Get("/api/overview");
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

void reportPollers(benchmark::State& state, OverviewPollers& pollers) {
    const std::vector<double> ms = pollers.finish();
    if (ms.empty()) return state.SkipWithError("no answer");
    state.counters["requests"] = static_cast<double>(ms.size());
    state.counters["failed"] = static_cast<double>(pollers.failed());
    state.counters["p50_ms"] = ms[ms.size() / 2];
    state.counters["p99_ms"] = ms[ms.size() * 99 / 100];
    state.counters["max_ms"] = ms.back();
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

// 50 browsers polling the overview of that lab once a second for `range(0)` seconds, through
// HTTP: how long each waited for its answer.
void BM_Overview50Clients(benchmark::State& state) {
    const fs::path dir = benchDir() / "clients";
    fs::remove_all(dir);
    testing::PgServer pg(dir, true);
    fillLab(pg);
    Serve serve(pg.url(), dir);
    for (auto _ : state) {
        OverviewPollers pollers(serve.port(), kClients);
        std::this_thread::sleep_for(std::chrono::seconds(state.range(0)));
        reportPollers(state, pollers);
    }
}
BENCHMARK(BM_Overview50Clients)->Arg(20)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

// The lag of BM_LiveLag24Channels (vez_bench_lab_bench) with 50 browsers polling the
// dashboard's overview of that lab meanwhile.
void BM_LiveLag24ChannelsWith50Dashboards(benchmark::State& state) {
    Lab lab("lag-dashboard", 50);
    Serve serve(lab.pg->url(), benchDir() / "lag-dashboard");
    Lags lags;
    OverviewPollers pollers(serve.port(), kClients);
    for (auto _ : state) lags = measureLags(lab, std::chrono::seconds(state.range(0)));
    reportPollers(state, pollers);
    if (lags.seconds.empty()) return state.SkipWithError("no commit reached the database");
    const std::vector<double>& s = lags.seconds;
    state.counters["commits"] = static_cast<double>(s.size());
    state.counters["lag_median_s"] = s[s.size() / 2];
    state.counters["lag_p99_s"] = s[s.size() * 99 / 100];
    state.counters["lag_worst_s"] = s.back();
}
BENCHMARK(BM_LiveLag24ChannelsWith50Dashboards)
    ->Arg(30)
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
    pg.exec("lab", R"(
        INSERT INTO vez.tests (test_key, workstation, analyzer, channel, channels, object_name,
                               result_file, program, started_at)
        VALUES ('long', 'ws1:/srv/vez', 'DUR-08 10.0.0.1', 1, '{1}', 'Элемент долгий',
                '/srv/vez/long.txt', 'Цикл: заряд, разряд', now() - interval '120 days');
        SELECT vez_ingest.points_partition(test_id) FROM vez.tests)");
    const auto filled = Clock::now();
    pg.exec("lab", "INSERT INTO vez.points SELECT 1, g / 7200, (g / 3600) % 2, CASE WHEN (g / "
                   "3600) % 2 = 0 THEN 'CCC' ELSE 'DCC' END, g % 3600, g, 3.6 + 0.5 * "
                   "sin(g * pi() / 3600) + 0.002 * random(), CASE WHEN (g / 3600) % 2 = 0 THEN "
                   "1 ELSE -1 END, 0.05, 0, 0 FROM generate_series(0, " +
                       std::to_string(state.range(0) - 1) + ") g");
    const double insertS = std::chrono::duration<double>(Clock::now() - filled).count();
    const auto tiling = Clock::now();
    lab::buildMissingTiles(db);
    const double tilesS = std::chrono::duration<double>(Clock::now() - tiling).count();
    Serve serve(pg.url(), dir);
    std::vector<double> first, zoom;
    for (auto _ : state) {
        const std::string command = "node '" + std::string(VEZ_SOURCE_DIR) +
                                    "/bench/dashboard_page.mjs' http://127.0.0.1:" +
                                    std::to_string(serve.port()) + " 1 6";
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
