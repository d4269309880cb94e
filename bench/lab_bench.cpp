// The lab database against a PostgreSQL server of the benchmark's own (with its syncs, as a lab
// runs it): the backfill of a recorded test of a million points and its memory, the lag from a
// frame's commit to its rows with 24 channels recording, and the catch-up after the database
// was away while they recorded.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <thread>

#include "e2e/recorder_process.h"
#include "e2e/sim_process.h"
#include "frame_feed.h"
#include "lab/pg_server.h"
#include "recording/checkpoint.h"
#include "recording/result_files.h"

extern char** environ;

namespace vez {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using Wall = std::chrono::system_clock;

fs::path benchDir() {
    const auto dir = fs::temp_directory_path() / "vez_lab_bench";
    fs::create_directories(dir);
    return dir;
}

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

struct ChildRun {
    int status = -1;
    long peakKb = 0;
};

// vezctl to its end, its output discarded: its exit status and the most memory it held.
ChildRun runVezctl(std::vector<std::string> args) {
    args.insert(args.begin(), VEZCTL_PATH);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    ChildRun run;
    if (posix_spawn(&pid, VEZCTL_PATH, &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        rusage usage{};
        ::wait4(pid, &status, 0, &usage);
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        run.peakKb = usage.ru_maxrss;
    }
    posix_spawn_file_actions_destroy(&actions);
    return run;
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

// Three analyzers of eight channels with their recorders and one ingester, as scripts/lab has
// them: the example programs on every channel, the analyzers `speed` times real time.
class Lab {
public:
    Lab(const std::string& label, double speed) : dir_(benchDir() / label) {
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        pg = std::make_unique<testing::PgServer>(dir_, true);
        const char* cells[] = {"li-ion", "nimh", "supercap"};
        const char* programs[] = {"li-ion-cc-cv-cycle.prg", "nimh-minus-du-charge.prg",
                                  "supercap-esr-cycle.prg"};
        std::vector<std::string> ingest = {"--db", pg->url()};
        for (int k = 0; k < 3; ++k) {
            const std::string address = "127.0.0." + std::to_string(k + 2);
            const fs::path ws = dir_ / ("ws" + std::to_string(k + 1));
            fs::create_directories(ws);
            std::string starts;
            for (int c = 1; c <= 8; ++c) {
                runVezctl({"settings", "--dir", ws.string(), "--host", address, "--prg",
                           std::string(VEZ_SOURCE_DIR) + "/examples/" + programs[k], "--channel",
                           std::to_string(c)});
                starts += (c > 1 ? "," : "") + std::to_string(c) + "=" +
                          (ws / ("ch" + std::to_string(c) + ".txt")).string();
            }
            sims_.push_back(std::make_unique<test::SimProcess>(std::vector<std::string>{
                "--address", address, "--cell", cells[k], "--speed", std::to_string(speed),
                "--warm-up", "8", "--seed", std::to_string(k + 1)}));
            recorders_.push_back(std::make_unique<test::RecorderProcess>(
                std::vector<std::string>{"--dir", ws.string(), "--port",
                                         std::to_string(sims_.back()->port()), "--start", starts},
                (dir_ / ("recorder" + std::to_string(k + 1) + ".log")).string()));
            workstations_.push_back(ws.string());
            ingest.insert(ingest.end(), {"--dir", ws.string()});
        }
        ingester_ = std::make_unique<test::RecorderProcess>(ingest, (dir_ / "ingest.log").string(),
                                                            "ingest");
        // The recorders start their channels while the analyzers keep real time.
        std::this_thread::sleep_for(std::chrono::seconds(12));
    }
    ~Lab() {
        ingester_->stop(SIGINT);
        for (auto& r : recorders_) r->stop(SIGINT);
        for (auto& s : sims_) s->stop();
        pg.reset();
        fs::remove_all(dir_);
    }

    // Every committed size of every channel's current part now, with when it was committed (the
    // checkpoint's write, just before the frame was acknowledged), new since the last look.
    struct Commit {
        std::string path;
        long long size;
        Wall::time_point at;
    };
    std::vector<Commit> newCommits() {
        std::vector<Commit> fresh;
        for (const std::string& ws : workstations_) {
            struct stat st {};
            if (::stat((ws + "/" + kCheckpointFileName).c_str(), &st) != 0) continue;
            const auto at = Wall::time_point(std::chrono::duration_cast<Wall::duration>(
                std::chrono::seconds(st.st_mtim.tv_sec) +
                std::chrono::nanoseconds(st.st_mtim.tv_nsec)));
            const auto files = readCommittedFiles(ws);
            if (!files) continue;
            for (const CommittedFiles& f : *files) {
                if (f.rawFileName.empty() || f.rawSize < 0) continue;
                long long& seen = seen_[f.rawFileName];
                if (f.rawSize > seen) fresh.push_back({f.rawFileName, f.rawSize, at});
                seen = std::max(seen, static_cast<long long>(f.rawSize));
            }
        }
        return fresh;
    }
    // How far each RAW part is read into the database (a part read whole counts as all).
    std::map<std::string, long long> positions() const {
        std::map<std::string, long long> at;
        std::istringstream rows(
            pg->exec("lab",
                     "SELECT path, CASE WHEN complete THEN 9223372036854775807 ELSE position END "
                     "FROM vez_ingest.files WHERE part >= 0"));
        for (std::string line; std::getline(rows, line);) {
            const std::size_t tab = line.find('\t');
            at[line.substr(0, tab)] = std::stoll(line.substr(tab + 1));
        }
        return at;
    }
    long long points() const { return pg->count("SELECT count(*) FROM vez.points"); }

    std::unique_ptr<testing::PgServer> pg;

private:
    fs::path dir_;
    std::vector<std::string> workstations_;
    std::vector<std::unique_ptr<test::SimProcess>> sims_;
    std::vector<std::unique_ptr<test::RecorderProcess>> recorders_;
    std::unique_ptr<test::RecorderProcess> ingester_;
    std::map<std::string, long long> seen_;
};

double seconds(Wall::duration d) { return std::chrono::duration<double>(d).count(); }

// From a frame's commit in its workstation's checkpoint to its rows committed in the database,
// looked at every 20 ms for `range(0)` seconds: median, 99th percentile and worst.
void BM_LiveLag24Channels(benchmark::State& state) {
    const double speed = 50;
    Lab lab("lag", speed);
    std::vector<double> lags;
    long long rows = 0;
    for (auto _ : state) {
        std::vector<Lab::Commit> pending;
        const long long before = lab.points();
        const auto until = Clock::now() + std::chrono::seconds(state.range(0));
        while (Clock::now() < until) {
            for (Lab::Commit& c : lab.newCommits()) pending.push_back(std::move(c));
            const auto read = lab.positions();
            const auto now = Wall::now();
            std::erase_if(pending, [&](const Lab::Commit& c) {
                const auto it = read.find(c.path);
                if (it == read.end() || it->second < c.size) return false;
                lags.push_back(seconds(now - c.at));
                return true;
            });
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        rows = lab.points() - before;
    }
    std::sort(lags.begin(), lags.end());
    if (lags.empty()) {
        state.SkipWithError("no commit reached the database");
        return;
    }
    state.counters["commits"] = static_cast<double>(lags.size());
    state.counters["rows_per_s"] = static_cast<double>(rows) / static_cast<double>(state.range(0));
    state.counters["lag_median_s"] = lags[lags.size() / 2];
    state.counters["lag_p99_s"] = lags[lags.size() * 99 / 100];
    state.counters["lag_worst_s"] = lags.back();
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
}  // namespace vez
