// The lab database against a PostgreSQL server of the benchmark's own (with its syncs, as a lab
// runs it): the backfill of a recorded test of a million points and its memory, the lag from a
// frame's commit to its rows with 24 channels recording, and the catch-up after the database
// was away while they recorded.
#include <benchmark/benchmark.h>

#include <fstream>

#include "bench_lab.h"
#include "frame_feed.h"
#include "recording/result_files.h"

namespace vez::bench {
namespace {

// A finished test of about `points` points, a RAW part per cycle of 4000 points; made once.
std::string recordedTest(long points) {
    const fs::path dir = benchDir() / ("test" + std::to_string(points));
    const std::string name = (dir / "cell.txt").string();
    if (fs::exists(dir / "made")) return name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    FrameFeed feed(dir, false, false, "cell.txt");
    for (long n = 0; n < points; n += 33) feed.feedFrame();
    closeAllResultFiles(feed.station);
    std::ofstream(dir / "made") << points << "\n";
    return name;
}

// `vezctl ingest --test` of a recorded test into an empty database: points a second, and the
// memory of the whole run, the same whatever the test's length.
void BM_BackfillTest(benchmark::State& state) {
    const long points = state.range(0);
    const std::string name = recordedTest(points);
    const fs::path dir = benchDir() / "backfill";
    fs::remove_all(dir);
    testing::PgServer pg(dir, true);
    ChildRun run;
    for (auto _ : state) {
        state.PauseTiming();
        pg.exec("postgres", "DROP DATABASE IF EXISTS lab WITH (FORCE)");
        pg.exec("postgres", "CREATE DATABASE lab");
        state.ResumeTiming();
        run = runVezctl({"ingest", "--db", pg.url(), "--test", name});
    }
    const long long stored = pg.count("SELECT count(*) FROM vez.points");
    if (run.status != 0 || stored < points) state.SkipWithError("the backfill failed");
    state.counters["points"] = static_cast<double>(stored);
    state.counters["points_per_s"] =
        benchmark::Counter(static_cast<double>(stored) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
    state.counters["peak_rss_MB"] = static_cast<double>(run.peakKb) / 1024;
}
BENCHMARK(BM_BackfillTest)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);

// From a frame's commit in its workstation's checkpoint to its rows committed in the database,
// looked at every 20 ms for `range(0)` seconds: median, 99th percentile and worst.
void BM_LiveLag24Channels(benchmark::State& state) {
    Lab lab("lag", 50);
    Lags lags;
    for (auto _ : state) lags = measureLags(lab, std::chrono::seconds(state.range(0)));
    if (lags.seconds.empty()) {
        state.SkipWithError("no commit reached the database");
        return;
    }
    const std::vector<double>& s = lags.seconds;
    state.counters["commits"] = static_cast<double>(s.size());
    state.counters["rows_per_s"] = static_cast<double>(lags.rows) / static_cast<double>(state.range(0));
    state.counters["lag_median_s"] = s[s.size() / 2];
    state.counters["lag_p99_s"] = s[s.size() * 99 / 100];
    state.counters["lag_worst_s"] = s.back();
}
BENCHMARK(BM_LiveLag24Channels)->Arg(30)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

// The database server away for `range(0)` seconds while 24 channels record with the analyzers
// `range(1)` times real time (as fast as the link takes their points: a backlog as a longer
// outage at a lab's pace leaves), then back: how long the ingester takes, from the server's
// start, to hold every line committed by then, and the rows a second it took them in at.
void BM_CatchUpAfterOutage24Channels(benchmark::State& state) {
    Lab lab("outage", static_cast<double>(state.range(1)));
    double catchUp = 0, reconnect = 0;
    long long backlog = 0;
    for (auto _ : state) {
        lab.newCommits();
        const long long before = lab.points();
        lab.pg->stop(false);
        std::this_thread::sleep_for(std::chrono::seconds(state.range(0)));
        lab.pg->restart();
        const auto back = Clock::now();
        // The ingester tries again after 1 s, doubling up to 30 s: when it is in again.
        while (lab.pg->count("SELECT count(*) FROM pg_stat_activity "
                             "WHERE application_name = 'vezctl ingest'") == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        reconnect = std::chrono::duration<double>(Clock::now() - back).count();
        // What was committed while it was away (and since): every current part up to here.
        std::map<std::string, long long> targets;
        for (const Lab::Commit& c : lab.newCommits()) targets[c.path] = c.size;
        while (true) {
            const auto read = lab.positions();
            const bool all = std::all_of(targets.begin(), targets.end(), [&](const auto& t) {
                const auto it = read.find(t.first);
                return it != read.end() && it->second >= t.second;
            });
            if (all || Clock::now() - back > std::chrono::minutes(10)) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        catchUp = std::chrono::duration<double>(Clock::now() - back).count();
        backlog = lab.points() - before;
    }
    state.counters["outage_s"] = static_cast<double>(state.range(0));
    state.counters["speed"] = static_cast<double>(state.range(1));
    state.counters["rows_after_outage"] = static_cast<double>(backlog);
    state.counters["reconnect_s"] = reconnect;
    state.counters["catch_up_s"] = catchUp;
    state.counters["rows_per_s"] = static_cast<double>(backlog) / (catchUp - reconnect);
}
BENCHMARK(BM_CatchUpAfterOutage24Channels)
    ->Args({120, 300})
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);

}  // namespace
}  // namespace vez::bench
