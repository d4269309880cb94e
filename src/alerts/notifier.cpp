/*
 * Checks the target, the rules and the login once, then runs two loops until told to stop, each on
 * a database connection of its own: the calling thread turns the lab's events into alerts, a
 * second thread sends the deliveries that are due. They meet in a few atomics: the follower sets a
 * flag when it made items, which cuts the sender's wait short, and the sender adds up counts that
 * the follower's report takes and zeroes. Both loops use the same reconnecting routine, each with
 * its own retry state. The rules and the login are complete before the thread starts and are only
 * read afterwards.
 */
#include "alerts/notifier.h"

#include <algorithm>
#include <atomic>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <thread>

#include "alerts/notify_store.h"
#include "alerts/outbox.h"
#include "alerts/senders.h"
#include "lab/db_target.h"
#include "lab/pg.h"
#include "recording/live_state_file.h"

namespace vez::alerts {
namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kFirstRetry = std::chrono::milliseconds(1000);
constexpr auto kLastRetry = std::chrono::milliseconds(30000);
constexpr int kEventBudget = 2000;
constexpr int kDeliveryBudget = 50;
// The running tests' cycle figures are read every this many looks: they change once a cycle.
constexpr long long kCycleLooks = 10;

// Sleeps in slices of at most 50 ms so that a stop is noticed soon; a wait of 120 ms takes slices
// of about 50, 50 and 20. False means that stop was seen.
bool pause(std::chrono::milliseconds wait, const std::function<bool()>& stop) {
    const auto until = Clock::now() + wait;
    while (Clock::now() < until) {
        if (stop()) return false;
        std::this_thread::sleep_for(
            std::min<Clock::duration>(std::chrono::milliseconds(50), until - Clock::now()));
    }
    return !stop();
}

// The rules, or nullopt after saying why not.
std::optional<Rules> loadRules(const std::string& path,
                               const std::function<void(std::string)>& log) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        log(path + ": cannot be read");
        return std::nullopt;
    }
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    RulesProblem problem;
    auto rules = parseRules(text, problem);
    if (!rules) log(path + ":" + std::to_string(problem.line) + ": " + problem.reason);
    return rules;
}

// Runs `work` every `options.look` (or sooner when `wake` says so) on a connection of its own
// until `stop`; when the database fails, connects again after 1 s, doubling up to 30 s.
void keepLooking(
    const NotifyOptions& options, const std::function<bool()>& stop,
    const std::function<void(const std::string&)>& log, const char* who,
    const std::function<void(lab::Pg&)>& work,
    const std::function<bool()>& wake = [] { return false; }) {
    // Empty means that the next turn must connect; each database failure empties it, so `work`
    // gets a new connection afterwards.
    std::unique_ptr<lab::Pg> db;
    auto retry = kFirstRetry;
    bool waitingSaid = false;
    while (!stop()) {
        try {
            if (!db) {
                db = std::make_unique<lab::Pg>(options.target);
                if (!notifySchemaReady(*db)) {
                    // Said once per loop, however long the schema is missing. This wait keeps its
                    // length: only a database failure doubles it.
                    if (!waitingSaid)
                        log(std::string(who) +
                            ": waiting for the ingester to make the schema (version 4)");
                    waitingSaid = true;
                    db.reset();
                    if (!pause(retry, stop)) break;
                    continue;
                }
                log(std::string(who) + ": connected to " + db->describe());
                // Reset only when connected with the schema there, so a server that fails at each
                // connect is asked again after 1, 2, 4, 8, 16 and then every 30 s.
                retry = kFirstRetry;
            }
            work(*db);
        } catch (const lab::PgError& e) {
            log(std::string(who) + ": database: " + e.what() + "; connecting again");
            db.reset();
            if (!pause(retry, stop)) break;
            retry = std::min<std::chrono::milliseconds>(retry * 2, kLastRetry);
            continue;
        }
        // The result is not needed: a wake and a stop both end the wait, and the loop's condition
        // tells them apart.
        pause(options.look, [&] { return stop() || wake(); });
    }
}

}  // namespace

int runNotifier(const NotifyOptions& options, const std::function<bool()>& stop, std::FILE* out) {
    const auto log = [out](const std::string& line) {
        std::fprintf(out, "%s %s\n", utcNowText().c_str(), line.c_str());
        std::fflush(out);
    };
    if (const auto problem = lab::targetProblem(options.target)) {
        log(*problem);
        return 1;
    }
    const auto rules = loadRules(options.rulesFile, log);
    if (!rules) return 1;
    std::optional<Login> login;
    if (!rules->smtp.loginFile.empty()) {
        try {
            login = readLoginFile(rules->smtp.loginFile);
        } catch (const std::exception& e) {
            log(e.what());
            return 1;
        }
    }
    initialiseCurl();
    log("rules " + options.rulesFile + ": " + std::to_string(rules->rules.size()) + " rules");
    // The deliveries on a connection and a thread of their own: a receiver that does not answer
    // holds up its own deliveries, never the following of the lab.
    std::atomic<long long> sent{0}, retrying{0}, failed{0};
    // Read with an exchange, so items made while a pass is running stay noted and end the next
    // wait at once.
    std::atomic<bool> made{false};  // alerts committed since the deliveries last looked
    std::thread outbox([&] {
        keepLooking(
            options, stop, log, "deliveries",
            [&](lab::Pg& db) {
                const OutboxResult o = deliverDue(db, *rules, login, kDeliveryBudget);
                sent += o.sent;
                retrying += o.retrying;
                failed += o.failed;
            },
            [&] { return made.exchange(false); });
    });
    auto nextReport = Clock::now();
    long long events = 0, items = 0, looks = 0;
    // Kept outside the callback, because what was seen of a gap must outlast the single look and a
    // reconnection.
    EventGap gap;
    keepLooking(options, stop, log, "follower", [&](lab::Pg& db) {
        FollowResult f;
        do {
            // True on looks 1, 11, 21 and so on; the repeated looks of a backlog count too.
            f = followOnce(db, *rules, kEventBudget, gap, ++looks % kCycleLooks == 1);
            events += f.events;
            items += f.items;
            // Set after followOnce has committed, so the deliveries it wakes can see the new rows.
            if (f.items > 0) made = true;
        } while (f.more && !stop());
        if (Clock::now() < nextReport) return;
        log("followed " + std::to_string(events) + " events, " + std::to_string(items) +
            " alert items; deliveries sent " + std::to_string(sent.exchange(0)) + ", retrying " +
            std::to_string(retrying.exchange(0)) + ", failed " +
            std::to_string(failed.exchange(0)));
        events = items = 0;
        nextReport = Clock::now() + options.report;
    });
    // The sender looks at `stop` between passes, so this waits for the pass in hand to end.
    outbox.join();
    return 0;
}

}  // namespace vez::alerts
