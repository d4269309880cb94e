// Remote control's figures against `vezctl serve --control` and a PostgreSQL server of the
// benchmark's own: 50 sessions logging in at once and then queueing a start a second each; and
// from an operator's start to the analyzer running the program, through the ingester and
// `vezctl record --allow-remote` on a vez-sim analyzer, over 20 starts.
#include <benchmark/benchmark.h>
#include <httplib.h>

#include <atomic>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>

#include "bench_lab.h"
#include "dashboard/password_hash.h"
#include "lab/accounts.h"
#include "lab/migrations.h"
#include "lab/pg.h"
#include "lab/program_library.h"
#include "lab/serve_process.h"
#include "recording/live_state_file.h"

namespace vez::bench {
namespace {

using nlohmann::json;

// Both the stored hash and the login form use this one string. The form body is built without URL
// encoding, so it must hold only characters that need none, as letters and hyphens do.
constexpr const char* kPassword = "bench-operator-password";
// Appended straight to VEZ_SOURCE_DIR, hence the leading slash.
constexpr const char* kExample = "/examples/supercap-esr-cycle.prg";

// What a logged-in client sends back with each request: `cookie` as the Cookie header, `csrf` as
// X-CSRF-Token. An empty `csrf` marks a login that failed.
struct Session {
    std::string cookie, csrf;
};

double msSince(Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

// The login form, then the session's CSRF token; empty when refused.
Session logIn(httplib::Client& http, const std::string& name) {
    Session s;
    const auto r = http.Post("/login", "name=" + name + "&password=" + kPassword,
                             "application/x-www-form-urlencoded");
    // The client does not follow redirects unless told to, so the 303 of an accepted login is seen
    // here itself. No answer at all is treated as a refusal.
    if (!r || r->status != 303) return s;
    const std::string set = r->get_header_value("Set-Cookie");
    // Keeps the name=value pair and drops the attributes: "a=b; Path=/" gives "a=b". Without a
    // semicolon, find returns npos and the whole header is kept.
    s.cookie = set.substr(0, set.find(';'));
    const auto info = http.Get("/api/session", {{"Cookie", s.cookie}});
    if (info) s.csrf = json::parse(info->body, nullptr, false).value("csrf", "");
    return s;
}

// Posts one request under the session and gives the HTTP status, or 0 when no answer came, so one
// comparison with 200 catches both kinds of failure.
int queue(httplib::Client& http, const Session& s, const json& request) {
    const auto r = http.Post("/api/requests", {{"Cookie", s.cookie}, {"X-CSRF-Token", s.csrf}},
                             request.dump(), "application/json");
    return r ? r->status : 0;
}

std::string example() {
    // Binary, so the program's bytes and line ends reach the library unchanged.
    std::ifstream in(std::string(VEZ_SOURCE_DIR) + kExample, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// `count` operators sharing one password, and the example program; its id.
long long addOperatorsAndProgram(testing::PgServer& pg, int count) {
    lab::Pg db(pg.url());
    // The schema must exist before the accounts and the program are added. The benchmarks count on
    // it too: they fill or query vez tables without migrating themselves.
    lab::applyMigrations(db);
    // Hashed once for all the accounts, as Argon2id is slow by design and the setup would
    // otherwise pay for it `count` times.
    const std::string hash = dashboard::hashPassword(kPassword);
    for (int k = 0; k < count; ++k) {
        lab::addAccount(db, {"op" + std::to_string(k), lab::Role::Operator, hash, false});
    }
    return lab::addProgram(db, "supercap", example(), "bench");
}

// Takes `ms` by value, to sort a copy of its own. The percentiles are plain indexes into the
// sorted values: of 1,000 requests p99 is index 990, but of 50 logins it is index 49, the last,
// and so equals the maximum.
void report(benchmark::State& state, std::vector<double> ms, const std::string& prefix) {
    if (ms.empty()) return state.SkipWithError(("no " + prefix).c_str());
    std::sort(ms.begin(), ms.end());
    state.counters[prefix + "count"] = static_cast<double>(ms.size());
    state.counters[prefix + "p50_ms"] = ms[ms.size() / 2];
    state.counters[prefix + "p99_ms"] = ms[ms.size() * 99 / 100];
    state.counters[prefix + "max_ms"] = ms.back();
}

// What one login costs the server: checking a password against its Argon2id hash.
void BM_PasswordCheck(benchmark::State& state) {
    // Made outside the loop, so that only the check is timed.
    const std::string hash = dashboard::hashPassword(kPassword);
    for (auto _ : state) benchmark::DoNotOptimize(dashboard::passwordMatches(hash, kPassword));
}
BENCHMARK(BM_PasswordCheck)->Unit(benchmark::kMillisecond);

// 50 operators log in at the same moment (each login an Argon2id check), then each queues a
// start on a channel of a lab of 100 analyzers once a second for range(0) seconds: how long each
// login and each request waited for its answer.
void BM_LoginsAndRequestsOf50Sessions(benchmark::State& state) {
    constexpr int kSessions = 50;
    const fs::path dir = benchDir() / "control-sessions";
    fs::remove_all(dir);
    testing::PgServer pg(dir, true);
    const long long program = addOperatorsAndProgram(pg, kSessions);
    // 100 workstations of 8 channels, 800 rows in all, with no recorder behind them. The
    // workstation names must match those the sessions build for their requests.
    pg.exec("lab", R"(
        INSERT INTO vez.channel_state (workstation, analyzer, channel, mode, mode_code, cycle,
                                       step, voltage_v, current_a, esr_ohm, link_up,
                                       records_waiting, writing_blocked, test, seen_at)
        SELECT format('ws%s:/srv/vez', a), format('DUR-08 10.0.0.%s', a), c, 'ПРОСТОЙ', 1, 0,
               0, 0, 0, 0, true, 0, false, '', now()
        FROM generate_series(1, 100) a, generate_series(1, 8) c)");
    testing::ServeProcess serve({"--db", pg.url(), "--control"}, (dir / "serve.log").string());
    for (auto _ : state) {
        std::vector<double> logins, requests;
        // `failed` counts refused logins and refused requests together; `ready` is the starting
        // gate of the threads.
        std::atomic<int> failed = 0, ready = 0;
        std::mutex mutex;
        std::vector<std::thread> clients;
        for (int k = 0; k < kSessions; ++k) {
            clients.emplace_back([&, k] {
                httplib::Client http("127.0.0.1", serve.port());
                // As browsers send: a request's header and body not held back for an ACK.
                http.set_tcp_nodelay(true);
                // Lets a session's requests share one connection, so that a request's time need
                // not include a new TCP handshake.
                http.set_keep_alive(true);
                // Long enough that a login queued behind the others' hash checks is measured and
                // not given up.
                http.set_read_timeout(60);
                // Each thread spins until all 50 have their client, so the logins leave together.
                ++ready;
                while (ready < kSessions) std::this_thread::yield();
                const auto sent = Clock::now();
                const Session s = logIn(http, "op" + std::to_string(k));
                // Covers both calls of logIn: the form's POST and the fetch of the CSRF token.
                const double loginMs = msSince(sent);
                if (s.csrf.empty()) {
                    // A session that cannot log in adds one failure, not one for each request it
                    // would have sent, and its login time is left out.
                    ++failed;
                    return;
                }
                std::vector<double> mine;
                // Spreads the sessions over the second, 20 ms apart: session 0 starts at once,
                // session 49 after 980 ms, each counted from the end of its own login.
                auto next = Clock::now() + std::chrono::milliseconds(1000 * k / kSessions);
                for (long long n = 0; n < state.range(0); ++n) {
                    std::this_thread::sleep_until(next);
                    // The schedule advances from the planned time, not from the answer, so a slow
                    // answer does not lower the rate: a session that fell behind sends its next
                    // request at once.
                    next += std::chrono::seconds(1);
                    // 7 and 100 share no factor, so in one round the 50 sessions name 50 different
                    // workstations. Session 49 in round 19 gives 1 + 362 % 100 = 63 and channel 1
                    // + 68 % 8 = 5.
                    const json request = {
                        {"workstation", "ws" + std::to_string(1 + (k * 7 + n) % 100) + ":/srv/vez"},
                        {"channel", 1 + (k + n) % 8},
                        {"action", "start"},
                        {"program_id", program},
                        {"object_name", "cell " + std::to_string(k)},
                        {"result_file",
                         "c" + std::to_string(k) + "-" + std::to_string(n) + ".txt"}};
                    // Timed from the actual send, so a late start on the schedule is not part of
                    // the figure.
                    const auto at = Clock::now();
                    if (queue(http, s, request) == 200) {
                        mine.push_back(msSince(at));
                    } else {
                        ++failed;
                    }
                }
                // Each thread keeps its own times and merges them once at its end, so no lock is
                // taken between measurements.
                const std::lock_guard lock(mutex);
                logins.push_back(loginMs);
                requests.insert(requests.end(), mine.begin(), mine.end());
            });
        }
        // After the joins no thread writes any more, and the vectors are read without the mutex.
        for (std::thread& t : clients) t.join();
        state.counters["failed"] = failed.load();
        report(state, logins, "login_");
        report(state, requests, "request_");
    }
}
// One iteration is already up to 50 x 20 = 1,000 requests, and a second would repeat the same
// result file names. Real time, because the main thread mostly waits in join.
BENCHMARK(BM_LoginsAndRequestsOf50Sessions)
    ->Arg(20)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);

// One analyzer (vez-sim at the wall clock's pace) with `vezctl record --allow-remote` and the
// ingester at their default pace, and an operator's session: 20 starts of the example program,
// each on the next channel and stopped once it runs. For each, from the start's POST to the
// channel's state in the database showing it run (what the overview shows within its second),
// and to the request noted done.
void BM_StartToRunning20Starts(benchmark::State& state) {
    const fs::path dir = benchDir() / "control-start";
    fs::remove_all(dir);
    const fs::path ws = dir / "ws1";
    fs::create_directories(ws);
    testing::PgServer pg(dir, true);
    const long long program = addOperatorsAndProgram(pg, 1);
    const std::string address = "127.0.0.2";
    // All eight channels get their settings before the recorder opens the directory.
    for (int c = 1; c <= 8; ++c) {
        runVezctl({"settings", "--dir", ws.string(), "--host", address, "--prg",
                   std::string(VEZ_SOURCE_DIR) + kExample, "--channel", std::to_string(c)});
    }
    test::SimProcess sim({"--address", address, "--cell", "supercap", "--seed", "1"});
    // No --start here, unlike in Lab: the channels wait for the operator's requests.
    test::RecorderProcess recorder(
        {"--dir", ws.string(), "--port", std::to_string(sim.port()), "--allow-remote"},
        (dir / "recorder.log").string());
    test::RecorderProcess ingester({"--db", pg.url(), "--dir", ws.string()},
                                   (dir / "ingest.log").string(), "ingest");
    // Used both to look up the channels' rows and to address the requests, so the two must agree.
    const std::string workstation = workstationName(ws.string());
    const auto count = [&](const std::string& where) {
        return pg.count("SELECT count(*) FROM vez.channel_state WHERE workstation = '" +
                        workstation + "' AND " + where);
    };
    // Tests first and sleeps after, so a condition already met costs no wait. The 10 ms step, plus
    // the query itself, is the resolution of the times measured below.
    const auto waitFor = [](const std::function<bool()>& done) {
        const auto until = Clock::now() + std::chrono::seconds(60);
        while (!done()) {
            if (Clock::now() > until) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    };
    // All eight links seen in the database prove the path from analyzer through recorder and
    // ingester before any start is timed.
    if (!waitFor([&] { return count("link_up") == 8; })) {
        return state.SkipWithError("the workstation's state never reached the database");
    }
    testing::ServeProcess serve({"--db", pg.url(), "--control"}, (dir / "serve.log").string());
    httplib::Client http("127.0.0.1", serve.port());
    http.set_tcp_nodelay(true);
    const Session s = logIn(http, "op0");
    const auto requestDone = [&](long long id) {
        return pg.count(
                   "SELECT count(*) FROM vez_control.requests WHERE state = 'done' AND "
                   "request_id = " +
                   std::to_string(id)) == 1;
    };
    std::vector<double> running, done;
    for (auto _ : state) {
        for (int k = 0; k < 20; ++k) {
            // Channels 1 to 8 in turn, so the 20 starts use channels 1 to 4 three times and the
            // others twice.
            const int channel = 1 + k % 8;
            const std::string on = "channel = " + std::to_string(channel);
            const auto sent = Clock::now();
            const auto r =
                http.Post("/api/requests", {{"Cookie", s.cookie}, {"X-CSRF-Token", s.csrf}},
                          json{{"workstation", workstation},
                               {"channel", channel},
                               {"action", "start"},
                               {"program_id", program},
                               {"object_name", "cap " + std::to_string(k)},
                               {"result_file", "start" + std::to_string(k) + ".txt"}}
                              .dump(),
                          "application/json");
            if (!r || r->status != 200) return state.SkipWithError("a start was not queued");
            const long long id = json::parse(r->body)["request_id"];
            // Code 0 counts as neither running nor stopped: it is excluded here and is not
            // accepted by the wait after the stop either.
            if (!waitFor([&] { return count(on + " AND mode_code NOT IN (0, 1, 2)") == 1; })) {
                return state.SkipWithError("a start never ran");
            }
            running.push_back(msSince(sent));
            // Looked at only after the run was seen, so a start's done time is never below its
            // running time, even if the request was noted earlier.
            if (!waitFor([&] { return requestDone(id); })) {
                return state.SkipWithError("a start was never noted done");
            }
            done.push_back(msSince(sent));
            // The stop must show in the database before going on: the channel comes round again
            // eight starts later, and a stale running state would end that wait at once.
            const auto stop = http.Post(
                "/api/requests", {{"Cookie", s.cookie}, {"X-CSRF-Token", s.csrf}},
                json{{"workstation", workstation}, {"channel", channel}, {"action", "stop"}}.dump(),
                "application/json");
            if (!stop || stop->status != 200 ||
                !waitFor([&] { return count(on + " AND mode_code IN (1, 2)") == 1; })) {
                return state.SkipWithError("a stop never ended the test");
            }
        }
    }
    // Reached only when all 20 starts succeeded, as each failure above returns. The median is
    // index 10, the eleventh smallest, and milliseconds become seconds.
    std::sort(running.begin(), running.end());
    std::sort(done.begin(), done.end());
    state.counters["running_median_s"] = running[running.size() / 2] / 1000;
    state.counters["running_worst_s"] = running.back() / 1000;
    state.counters["done_median_s"] = done[done.size() / 2] / 1000;
    state.counters["done_worst_s"] = done.back() / 1000;
    // The processes are ended while `pg`, declared before them, still lives.
    serve.stop();
    recorder.stop(SIGINT);
    ingester.stop(SIGINT);
}
BENCHMARK(BM_StartToRunning20Starts)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

}  // namespace
}  // namespace vez::bench
