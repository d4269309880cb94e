#pragma once
// The lab as the benchmarks run it: a PostgreSQL server of their own (with its syncs, as a lab
// runs it), vezctl to its end, and three simulated analyzers of eight channels with their
// recorders and one ingester, as scripts/lab has them.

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
#include <string>
#include <thread>
#include <vector>

#include "e2e/recorder_process.h"
#include "e2e/sim_process.h"
#include "lab/pg_server.h"
#include "recording/checkpoint.h"

extern char** environ;

namespace vez::bench {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using Wall = std::chrono::system_clock;

inline double seconds(Wall::duration d) { return std::chrono::duration<double>(d).count(); }

inline fs::path benchDir() {
    const auto dir = fs::temp_directory_path() / "vez_lab_bench";
    fs::create_directories(dir);
    return dir;
}

struct ChildRun {
    int status = -1;
    long peakKb = 0;
};

// vezctl to its end, its output discarded: its exit status and the most memory it held.
inline ChildRun runVezctl(std::vector<std::string> args) {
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


// From a frame's commit in its workstation's checkpoint to its rows committed in the database,
// looked at every 20 ms for `duration`: every commit's lag, sorted, and the rows taken meanwhile.
struct Lags {
    std::vector<double> seconds;
    long long rows = 0;
};
inline Lags measureLags(Lab& lab, std::chrono::seconds duration) {
    Lags out;
    std::vector<Lab::Commit> pending;
    const long long before = lab.points();
    const auto until = Clock::now() + duration;
    while (Clock::now() < until) {
        for (Lab::Commit& c : lab.newCommits()) pending.push_back(std::move(c));
        const auto read = lab.positions();
        const auto now = Wall::now();
        std::erase_if(pending, [&](const Lab::Commit& c) {
            const auto it = read.find(c.path);
            if (it == read.end() || it->second < c.size) return false;
            out.seconds.push_back(bench::seconds(now - c.at));
            return true;
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    out.rows = lab.points() - before;
    std::sort(out.seconds.begin(), out.seconds.end());
    return out;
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

}  // namespace vez::bench
