// Lab alerts: from an event written in a workstation's files to the e-mail in the SMTP server's
// hands, through the real `vezctl ingest` and `vezctl notify` with their default looks; and what
// notify costs itself and the database with a lab of 100 workstations.

#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "e2e/recorder_process.h"
#include "lab/alert_receivers.h"
#include "lab/migrations.h"
#include "lab/pg.h"
#include "lab/pg_server.h"
#include "recording/live_state_file.h"

namespace vez::bench {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Removes whatever an earlier run left under the label, so each benchmark starts with empty logs,
// files and database directory. The whole tree goes, so every benchmark needs a label of its own.
fs::path freshDir(const std::string& label) {
    const fs::path dir = fs::temp_directory_path() / "vez_notify_bench" / label;
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// CPU seconds (user and system) a process has used so far.
double cpuSeconds(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The second field of the stat line is the command name in parentheses, and it may itself hold
    // spaces or a ')'. Counting from the last ')' keeps the later fields in place; skipping two
    // characters makes field 3 the first one read.
    const auto close = text.rfind(')');
    // A process that has already ended leaves the text empty, and its use then reads as 0.
    if (close == std::string::npos) return 0;
    std::istringstream rest(text.substr(close + 2));
    std::string field;
    long long utime = 0, stime = 0;
    // k follows the field numbering of /proc/<pid>/stat, where 14 is user time and 15 system time,
    // both in clock ticks.
    for (int k = 3; k <= 15 && rest >> field; ++k) {
        if (k == 14) utime = std::stoll(field);
        if (k == 15) stime = std::stoll(field);
    }
    // With 100 ticks per second, 250 user and 50 system ticks give 3.0 s; differences below one
    // tick cannot be seen.
    return static_cast<double>(utime + stime) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// Writes one rule that mails every listed kind, plus a webhook when hook is not empty. The
// addresses go into the JSON unescaped, so they must hold no quotes or backslashes. The temporary
// stream closes at the end of the statement, so the file is complete before notify is started on
// it.
void writeRules(const fs::path& file, const std::string& smtp, const std::string& hook) {
    std::ofstream(file) << R"({"smtp": {"url": ")" << smtp << R"(", "from": "vez@lab.example"},
 "rules": [{"name": "lab", "kinds": ["test_end", "link_lost", "writing_blocked", "memory_half",
            "workstation_silent"], "group": 0, "email": ["duty@lab.example"])"
                        << (hook.empty() ? "" : R"(, "webhooks": [{"url": ")" + hook + R"("}])")
                        << "}]}";
}

// 50 events appended to a workstation's event log, as its recorder appends them, at random
// moments against the looks; each timed until the e-mail it makes is in the SMTP server's hands.
void BM_EventInFilesToMailReceived(benchmark::State& state) {
    const fs::path dir = freshDir("to_mail");
    // The server and the receivers are declared before the two processes, so they are destroyed
    // after them and outlive their clients.
    testing::PgServer pg(dir, true);
    testing::AlertReceivers receivers(dir / "receivers");
    const fs::path ws = dir / "ws";
    fs::create_directories(ws);
    LiveState live;
    live.at = utcNowText();
    live.workstation = workstationName(ws.string());
    live.model = "DUR-08";
    live.address = "127.0.0.2";
    live.channels = 8;
    live.linkUp = true;
    // Written before ingest starts, so the workstation's state is there at its first look.
    std::ofstream(ws / kLiveStateFileName) << liveStateText(live);
    writeRules(dir / "rules.json", receivers.smtpUrl(), "");
    test::RecorderProcess ingest({"--db", pg.url(), "--dir", ws.string()},
                                 (dir / "ingest.log").string(), "ingest");
    test::RecorderProcess notify({"--db", pg.url(), "--rules", (dir / "rules.json").string()},
                                 (dir / "notify.log").string(), "notify");
    // Start-up is kept out of the figures: no event is written until notify has logged its
    // connection.
    if (!test::logSays((dir / "notify.log").string(), "connected to", std::chrono::seconds(60))) {
        state.SkipWithError("notify did not connect");
        return;
    }
    std::vector<double> latency;
    // The fixed seed gives the same sequence of waits in every run.
    std::mt19937 random(7);
    for (auto _ : state) {
        const int fd = ::open((ws / kEventsFileName).c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        for (int k = 1; k <= 50; ++k) {
            // A random moment against both looks.
            std::this_thread::sleep_for(std::chrono::milliseconds(random() % 1000));
            // Odd events block writing and even ones resume it. The rule lists only
            // writing_blocked, yet the wait below counts on an e-mail for the resumed event too.
            const std::string line =
                eventLine({k, utcNowText(), 0, k % 2 ? "writing_blocked" : "writing_resumed",
                           "since " + live.at});
            // Taken before the write and the fsync, so the time to reach the disk is part of the
            // latency.
            const auto written = Clock::now();
            if (::write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size()) ||
                ::fsync(fd) != 0) {
                state.SkipWithError("cannot append the event");
                return;
            }
            // The count is of all mails so far, so event k waits for mail k. This relies on one
            // e-mail per event; the next event is written only after the previous one's mail has
            // come.
            while (receivers.mails().size() < static_cast<std::size_t>(k)) {
                if (Clock::now() - written > std::chrono::seconds(30)) {
                    state.SkipWithError("an e-mail did not come within 30 s");
                    return;
                }
                // The polling step adds up to about 5 ms to each latency.
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            latency.push_back(std::chrono::duration<double>(Clock::now() - written).count());
        }
        ::close(fd);
    }
    std::sort(latency.begin(), latency.end());
    state.counters["events"] = static_cast<double>(latency.size());
    // With 50 sorted samples this is index 25, and the 90th percentile below is index 45.
    state.counters["median_s"] = latency[latency.size() / 2];
    state.counters["p90_s"] = latency[latency.size() * 9 / 10];
    state.counters["worst_s"] = latency.back();
    state.counters["best_s"] = latency.front();
}
// A single iteration, because the mail count starts from zero: in a second pass 50 mails would
// already be there and every wait would end at once.
BENCHMARK(BM_EventInFilesToMailReceived)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

// A lab of 100 workstations of 8 channels as rows: their live state published every second (what
// their ingesters do) and an event a minute from each, a quarter of them alerting. notify's own
// CPU and the CPU of the database's backends that serve it, per minute.
void BM_HundredWorkstations(benchmark::State& state) {
    const int seconds = static_cast<int>(state.range(0));
    const fs::path dir = freshDir("hundred");
    testing::PgServer pg(dir, true);
    testing::AlertReceivers receivers(dir / "receivers");
    lab::Pg feeder(pg.url());
    // The feeder creates the schema itself, since it inserts rows before notify is started.
    lab::applyMigrations(feeder);
    for (int w = 0; w < 100; ++w) {
        for (int c = 1; c <= 8; ++c) {
            feeder.exec(
                "INSERT INTO vez.channel_state (workstation, analyzer, channel, mode, mode_code, "
                "cycle, step, voltage_v, current_a, esr_ohm, link_up, records_waiting, "
                "writing_blocked, test, seen_at) VALUES ($1, 'DUR-08 10.0.0.' || $2, $3, 'CHCC', "
                "10, 1, 1, 3.7, 0.5, 0.03, true, 0, false, $4, now())",
                lab::Params()
                    .text("pc" + std::to_string(w) + ":/srv/vez")
                    .integer(w)
                    .integer(c)
                    .text("/srv/vez/ch" + std::to_string(c) + ".txt"));
        }
    }
    // Each alert goes out both as an e-mail and to the webhook; the webhook's requests are what
    // alerts_sent counts.
    writeRules(dir / "rules.json", receivers.smtpUrl(), receivers.hookUrl("/hook"));
    test::RecorderProcess notify({"--db", pg.url(), "--rules", (dir / "rules.json").string()},
                                 (dir / "notify.log").string(), "notify");
    if (!test::logSays((dir / "notify.log").string(), "connected to", std::chrono::seconds(60))) {
        state.SkipWithError("notify did not connect");
        return;
    }
    // notify's two connections (following and deliveries): every client backend but the feeder's.
    const long long feederPid = feeder.exec("SELECT pg_backend_pid()").integer(0, 0);
    std::vector<pid_t> backends;
    for (const auto until = Clock::now() + std::chrono::seconds(30);
         backends.size() < 2 && Clock::now() < until;) {
        // Each look starts from an empty list, so a backend seen twice is not counted twice.
        backends.clear();
        const lab::PgResult r = feeder.exec(
            "SELECT pid FROM pg_stat_activity WHERE backend_type = 'client backend' AND pid <> $1",
            lab::Params().integer(feederPid));
        for (int k = 0; k < r.rows(); ++k) backends.push_back(static_cast<pid_t>(r.integer(k, 0)));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // Exactly two are required: a third client's CPU would otherwise be charged to notify.
    if (backends.size() != 2) {
        state.SkipWithError("notify's two backends not found");
        return;
    }
    // PostgreSQL serves each connection with its own process, so the CPU of these two is the cost
    // of serving notify alone. It is read from /proc, so the server must run on this machine.
    const auto backendCpu = [&] {
        double sum = 0;
        for (const pid_t pid : backends) sum += cpuSeconds(pid);
        return sum;
    };
    long long events = 0;
    double notifyCpu = 0, dbCpu = 0;
    for (auto _ : state) {
        // The process counters are totals since start, so readings from before the load are
        // subtracted afterwards.
        const double cpu0 = cpuSeconds(notify.pid()), backend0 = backendCpu();
        const auto start = Clock::now();
        for (int s = 0; s < seconds; ++s) {
            // Deadlines are counted from the start, so the time the statements take does not add
            // up. A pass that overruns its second makes the next sleep return at once.
            const auto tick = start + std::chrono::seconds(s);
            std::this_thread::sleep_until(tick);
            // Each workstation's state published, as its ingester does once a second.
            for (int w = 0; w < 100; ++w) {
                feeder.exec(
                    "UPDATE vez.channel_state SET published_at = now(), seen_at = now() "
                    "WHERE workstation = $1",
                    lab::Params().text("pc" + std::to_string(w) + ":/srv/vez"));
            }
            // An event a minute from each: 100 a minute, every fourth an alert.
            for (int e = 0; e < 100 * (s + 1) / 60 - 100 * s / 60; ++e, ++events) {
                // The loop bound is a difference of whole quotients, so rounding does not build
                // up: second 0 gives 1 - 0 = 1 event, second 1 gives 3 - 1 = 2, and 60 seconds
                // give exactly 100, one for each workstation.
                const int w = static_cast<int>(events % 100);
                // As 100 is divisible by 4, a longer run would keep alerting from the same
                // workstations: 0, 4, 8 and so on.
                const char* kind = events % 4 == 0 ? "memory_above_half" : "test_started";
                feeder.exec(
                    "INSERT INTO vez.events (at, workstation, analyzer, channel, kind, detail) "
                    "VALUES (now(), $1, 'DUR-08 10.0.0.' || $2, NULL, $3, '')",
                    lab::Params()
                        .text("pc" + std::to_string(w) + ":/srv/vez")
                        .integer(w)
                        .text(kind));
            }
        }
        // No wait follows the last pass, so 60 passes can take little more than 59 s; scaling by
        // 60 / elapsed makes the figures true per-minute ones.
        const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        notifyCpu = (cpuSeconds(notify.pid()) - cpu0) * 60 / elapsed;
        dbCpu = (backendCpu() - backend0) * 60 / elapsed;
    }
    state.counters["workstations"] = 100;
    state.counters["events"] = static_cast<double>(events);
    // Counts the requests received by this moment; an alert still on its way is not included.
    state.counters["alerts_sent"] = static_cast<double>(receivers.hooks().size());
    state.counters["notify_cpu_s_per_min"] = notifyCpu;
    state.counters["db_backends_cpu_s_per_min"] = dbCpu;
}
// The argument is the length of the load in seconds. Real time is reported because this thread
// mostly sleeps.
BENCHMARK(BM_HundredWorkstations)->Arg(60)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

}  // namespace
}  // namespace vez::bench
