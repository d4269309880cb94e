/*
 * Drives the ingest of whole directories in a loop, or of one test, over a single database
 * connection. The loop connects if it has no connection, gives each station a pass, writes the
 * status line when it is due, and pauses only when no station has more to read. A database error
 * drops the connection and makes the stations forget, after which the loop starts again from
 * connecting. Both entry points refuse an unusable target before they connect, and both bring the
 * schema up to date on connecting.
 */
#include "lab/ingester.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <thread>

#include "analysis/test_files.h"
#include "lab/db_target.h"
#include "lab/migrations.h"
#include "lab/pg.h"
#include "lab/test_ingest.h"
#include "lab/workstation_ingest.h"
#include "recording/live_state_file.h"

namespace vez::lab {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr auto kFirstRetry = std::chrono::seconds(1);
constexpr auto kLastRetry = std::chrono::seconds(30);
constexpr long long kRawLineBytes = 64;  // a RAW data line with its CR LF, for "rows behind"

// Each line with its time in UTC, as the workstation's files write times.
Log logTo(std::FILE* out) {
    // Flushed line by line, so that a log sent to a file or a pipe is not held back in the
    // stream's buffer.
    return [out](const std::string& line) {
        std::fprintf(out, "%s %s\n", utcNowText().c_str(), line.c_str());
        std::fflush(out);
    };
}

// Waits, looking at `stop` every 50 ms; false when it said stop.
bool pause(std::chrono::milliseconds wait, const std::function<bool()>& stop) {
    // The steady clock does not jump when the system's time is set.
    const auto until = Clock::now() + wait;
    while (Clock::now() < until) {
        if (stop()) return false;
        // The last sleep is cut to what is left: a wait of 120 ms sleeps about 50, 50 and 20 ms.
        std::this_thread::sleep_for(std::min<std::chrono::milliseconds>(
            std::chrono::milliseconds(50),
            std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now())));
    }
    return !stop();
}

std::unique_ptr<Pg> connect(const std::string& target, const Log& log) {
    auto db = std::make_unique<Pg>(target);
    // Runs on each new connection, before a pass can use it. A PgError from here reaches the
    // caller, which treats it like a failed connection.
    const int version = applyMigrations(*db);
    log("connected to " + db->describe() + ", schema version " + std::to_string(version));
    return db;
}

std::string seconds(double s) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f", s);
    return buf;
}

}  // namespace

int runIngester(const IngestOptions& options, const std::function<bool()>& stop, std::FILE* out) {
    const Log log = logTo(out);
    if (const auto problem = targetProblem(options.target)) {
        log(*problem);
        return 1;
    }
    std::vector<WorkstationIngest> stations;
    for (const std::string& dir : options.dirs) {
        std::error_code ec;
        // Made once and kept across reconnections. The absolute, normalised path gives one
        // directory the same name however it was typed.
        stations.emplace_back(fs::absolute(dir, ec).lexically_normal().string(), log);
    }
    std::unique_ptr<Pg> db;
    auto retry = std::chrono::milliseconds(kFirstRetry);
    auto nextReport = Clock::now() + options.report;
    // Kept across passes and reset by the status line, while the lag shown beside it is the
    // stations' latest.
    double worstLag = 0;
    while (!stop()) {
        if (!db) {
            try {
                db = connect(options.target, log);
                retry = kFirstRetry;
                // The status line after the first pass, too: whoever started it sees it read.
                nextReport = Clock::now();
            } catch (const PgError& e) {
                log(std::string(e.what()) + (options.once ? "" : "; trying again"));
                if (options.once) return 1;
                if (!pause(retry, stop)) break;
                // The waits grow as 1, 2, 4, 8 and 16 s, then stay at 30 s, since 32 is over the
                // limit. A successful connection sets them back to 1 s.
                retry = std::min<std::chrono::milliseconds>(retry * 2, kLastRetry);
                continue;
            }
        }
        bool pending = false;
        try {
            for (WorkstationIngest& w : stations) {
                const PassResult r = w.pass(*db, options.budget);
                // One station with more to read is enough to start the next pass without a pause.
                pending = pending || r.pending;
                if (w.lastLag()) worstLag = std::max(worstLag, *w.lastLag());
            }
            // An idle ingester asks nothing of the server: a connection that died meanwhile (a
            // restart of the server) is found by a question before the status line.
            if (Clock::now() >= nextReport) db->exec("SELECT 1");
        } catch (const PgError& e) {
            log("database: " + std::string(e.what()) + (options.once ? "" : "; connecting again"));
            // The next turn connects again at once; only a connection attempt that fails leads to
            // a wait.
            db.reset();
            // All of them, not just the one whose pass failed, because they share the connection
            // that is gone.
            for (WorkstationIngest& w : stations) w.forget();
            if (options.once) return 1;
            continue;
        }
        // With `once` and more to read, the loop goes on, so a large backlog takes several passes
        // before the end.
        if (options.once && !pending) return 0;
        if (Clock::now() >= nextReport) {
            int files = 0;
            long long behind = 0;
            // Stays empty when no station has a lag to report, and the line then shows "-" instead
            // of a misleading 0.0 s.
            std::optional<double> lag;
            for (const WorkstationIngest& w : stations) {
                files += w.filesFollowed();
                behind += w.behind();
                if (w.lastLag()) lag = std::max(lag.value_or(0), *w.lastLag());
            }
            // The rows are an estimate from the bytes not yet read: 6400 bytes behind shows as
            // ~100.
            log("following " + std::to_string(files) + " files in " +
                std::to_string(stations.size()) + " directories; rows behind ~" +
                std::to_string(behind / kRawLineBytes) + "; lag " +
                (lag ? seconds(*lag) + " s, worst " + seconds(worstLag) + " s this minute"
                     : std::string("-")));
            worstLag = 0;
            nextReport = Clock::now() + options.report;
        }
        // A stop during the pause ends the loop directly; while there is more to read, the loop's
        // own condition looks at it between passes.
        if (!pending && !pause(options.poll, stop)) break;
    }
    return 0;
}

int backfillTest(const std::string& target, const std::string& test, const std::string& workstation,
                 std::FILE* out) {
    const Log log = logTo(out);
    if (const auto problem = targetProblem(target)) {
        log(*problem);
        return 1;
    }
    std::error_code ec;
    // A name, a part or the CLK file may be given; from here on the test goes by its NAME.txt
    // path, so that the header, the checkpoint lookup and the registration agree.
    const analysis::TestFiles files =
        analysis::findTestFiles(fs::absolute(test, ec).lexically_normal().string());
    const std::string name = files.name + ".txt";
    const auto header = findTestHeader(name, -1);
    if (!header) {
        log(test + ": no test in these files (no header with a column header and a point)");
        return 1;
    }
    try {
        const auto db = connect(target, log);
        // Without a given name, the station is named from the directory that holds the test's
        // files.
        const std::string station = workstation.empty()
                                        ? workstationName(fs::path(name).parent_path().string())
                                        : workstation;
        // A test its workstation's checkpoint still names runs on: read as far as it commits,
        // and not ended.
        TestScope scope;
        // Either no checkpoint or no entry for this path leaves the default scope, and the test is
        // then treated as finished.
        if (const auto running = runningTests(fs::path(name).parent_path().string())) {
            if (const auto r = running->find(name); r != running->end()) scope = r->second;
        }
        // Registered first, because the ingest is built with the test's number. load() comes
        // before the first step.
        const long long id = registerTest(*db, *header, station, name);
        TestIngest ingest(name, id, *header, log);
        ingest.load(*db);
        StepResult s;
        do {
            // Each step gets the default budget of 8 MiB, and a step that reports a conflict is
            // simply repeated.
            s = ingest.step(*db, scope, IngestOptions{}.budget);
        } while (s.pending || s.conflict);
        // A current part in the scope marks a test that is still being recorded. Ending it here
        // would give a running test an end.
        if (scope.currentPart) {
            log(name + ": running; read up to its checkpoint, not ended");
        } else if (!ingest.finished()) {
            // Skipped for a test that is already finished, so that a second backfill does not end
            // it again.
            ingest.finish(*db);
        }
        // Counted in the database and not during the run, so the totals include rows from an
        // earlier backfill of the same test.
        const PgResult counts = db->exec(
            "SELECT (SELECT count(*) FROM vez.points WHERE test_id = $1), "
            "(SELECT count(*) FROM vez.cycles WHERE test_id = $1)",
            Params().integer(id));
        log("test " + std::to_string(id) + " (" + name + "): " + counts.text(0, 0) + " points, " +
            counts.text(0, 1) + " CLK lines");
    } catch (const PgError& e) {
        log("database: " + std::string(e.what()));
        return 1;
    }
    return 0;
}

}  // namespace vez::lab
