/*
 * Carries one workstation's directory into PostgreSQL, one pass at a time. A pass loads its place
 * from the database if memory holds none, publishes the live state, hands over requests, reads new
 * events, then takes a step on the tests followed. The map of follows ties these together: events
 * and the checkpoint add names to it, attaching gives a name its reader, and an ended test that is
 * read out leaves it. Members are a working copy of the database rows, dropped and loaded again
 * when another ingester has moved the events log on.
 */
#include "lab/workstation_ingest.h"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "analysis/test_files.h"
#include "core/number_text.h"
#include "core/settings_file.h"
#include "lab/db_text.h"
#include "link/mode_names.h"
#include "recording/checkpoint.h"
#include "recording/live_state_file.h"

namespace vez::lab {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kPartSuffix = 13;  // "-NNNNNNNN.txt"

// A file that cannot be opened gives an empty string, the same as an empty file; the callers leave
// it to the parser to turn that down.
std::string readWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// "2024-02-01T10:00:00.250Z": what PostgreSQL takes as a UTC time, nothing else.
bool isUtcTime(std::string_view t) {
    // The length is tested first: the fixed positions up to 16, and back(), may only be looked at
    // once there are 20 characters.
    if (t.size() < 20 || t.back() != 'Z' || t[4] != '-' || t[7] != '-' || t[10] != 'T' ||
        t[13] != ':' || t[16] != ':') {
        return false;
    }
    // Stops before the closing Z. With 20 characters position 19 is that Z and is not looked at
    // here; in a longer text it has to be the point before the fraction.
    for (std::size_t k = 0; k + 1 < t.size(); ++k) {
        const bool separator = k == 4 || k == 7 || k == 10 || k == 13 || k == 16 || k == 19;
        if (separator ? (k == 19 && t[k] != '.') : (t[k] < '0' || t[k] > '9')) return false;
    }
    return true;
}

// Age by the file's modification time against the wall clock; nullopt when there is no file to
// stat.
std::optional<double> secondsSince(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    const auto written = std::chrono::system_clock::time_point(
        std::chrono::seconds(st.st_mtim.tv_sec) + std::chrono::nanoseconds(st.st_mtim.tv_nsec));
    return std::chrono::duration<double>(std::chrono::system_clock::now() - written).count();
}

}  // namespace

// An empty map and nullopt mean different things to pass(): with an empty map every followed test
// counts as ended, with nullopt no test is touched.
std::optional<std::map<std::string, TestScope>> runningTests(const std::string& dir) {
    const auto committed = readCommittedFiles(dir);
    if (!committed) return std::nullopt;
    std::map<std::string, TestScope> running;
    for (const CommittedFiles& c : *committed) {
        const std::string& raw = c.rawFileName;
        if (raw.size() <= kPartSuffix) continue;
        // For "cellA-00000012.txt", 18 characters, the first 5 give "cellA.txt", and the 8
        // characters from position 6, "00000012", are the part number read below.
        const fs::path base = raw.substr(0, raw.size() - kPartSuffix) + ".txt";
        const std::string name = (base.is_absolute() ? base : fs::path(dir) / base).string();
        if (!isDatabaseText(name)) continue;  // a name the database cannot hold
        TestScope scope;
        scope.currentPart = parseInteger(raw.substr(raw.size() - 12, 8));
        if (!scope.currentPart) continue;
        scope.rawLimit = c.rawSize;
        // A size is passed on only with a file name; -1 tells the reader that the CLK file is not
        // there yet.
        scope.clkLimit = c.clkFileName.empty() ? -1 : c.clkSize;
        running[name] = scope;
    }
    return running;
}

// requests_ is built from the members, as the parameters have been moved from by then. This relies
// on dir_ and log_ being declared before it in the class.
WorkstationIngest::WorkstationIngest(std::string dir, Log log)
    : dir_(std::move(dir)), log_(std::move(log)), requests_(dir_, log_) {}

// Dropping the follows also drops their readers with the positions they hold; the next pass()
// loads and attaches them anew.
void WorkstationIngest::forget() {
    loaded_ = false;
    follows_.clear();
}

int WorkstationIngest::filesFollowed() const {
    int files = 0;
    for (const auto& [name, f] : follows_) files += f.test ? f.test->openFiles() : 0;
    return files;
}

long long WorkstationIngest::behind() const {
    long long bytes = 0;
    for (const auto& [name, f] : follows_) bytes += f.test ? f.test->behind() : 0;
    return bytes;
}

void WorkstationIngest::load(Pg& db) {
    // Said once in this object's life, as load() runs again after each forget() or conflict.
    if (!fs::exists(fs::path(dir_) / kSettingsFileName) && !settingsSaid_) {
        log_(dir_ + ": no " + kSettingsFileName + " (yet): not a workstation's directory?");
        settingsSaid_ = true;
    }
    const auto state = parseLiveState(readWhole(dir_ + "/" + kLiveStateFileName));
    // This name is the key of the event log, follow and channel rows, so it has to be settled
    // before the queries below.
    name_ = state && !state->workstation.empty() ? state->workstation : workstationName(dir_);
    events_ = FileMark{dir_ + "/" + kEventsFileName, 0, 0, {}};
    lastEvent_ = 0;
    const PgResult e = db.exec(
        "SELECT position, line, head, last_number FROM vez_ingest.event_logs "
        "WHERE workstation = $1",
        Params().text(name_));
    if (e.rows() > 0) {
        events_.position = e.integer(0, 0);
        events_.line = e.integer(0, 1);
        events_.head = unhexBytes(e.text(0, 2));
        lastEvent_ = e.integer(0, 3);
    }
    follows_.clear();
    const PgResult f =
        db.exec("SELECT name, test_id FROM vez_ingest.follows WHERE workstation = $1 AND active",
                Params().text(name_));
    // Only names and test ids come back here; the readers are made by attach() when the pass
    // reaches each name. A null id is a follow whose files had not yet made a test.
    for (int r = 0; r < f.rows(); ++r) {
        Follow& follow = follows_[f.text(r, 0)];
        if (!f.isNull(r, 1)) follow.knownTestId = f.integer(r, 1);
    }
    // With no text remembered, the next live state that reads is published even if the file has
    // not changed.
    stateText_.clear();
    loaded_ = true;
}

long long WorkstationIngest::readEvents(Pg& db, long long budget, PassResult& result) {
    const FileReader file(events_.path);
    if (!file.isOpen()) return 0;
    bool anew = false;
    // At position 0 nothing was read yet, so there is nothing the file could differ from.
    if (events_.position > 0 && file.check(events_) != FileFound::Same) {
        log_(events_.path + ": not the log that was read (cut back or written anew): read again");
        anew = true;
    }
    // Reading works on copies; the members move only after COMMIT, so a transaction that does not
    // get there leaves them at the last committed place. For a log written anew the last number
    // also returns to 0, or its low numbers would be passed over as already taken.
    FileMark mark = anew ? FileMark{events_.path, 0, 0, {}} : events_;
    long long last = anew ? 0 : lastEvent_;
    std::vector<LiveEvent> fresh;
    const long long got =
        file.readLines(mark, -1, budget, false, [&](std::string_view line, long long number) {
            const auto e = parseEventLine(line);
            // Checked before the transaction starts: one value PostgreSQL refuses would fail the
            // whole batch, not just its own line.
            if (!e || !isUtcTime(e->at) || !isDatabaseText(e->kind) || !isDatabaseText(e->detail)) {
                log_(events_.path + ":" + std::to_string(number) + ": damaged line skipped");
                return;
            }
            // A number already taken is an event its workstation wrote again after a kill.
            if (e->number <= last) return;
            last = e->number;
            fresh.push_back(*e);
        });
    if (got >= budget) result.pending = true;
    // A log found anew goes on even with no lines read, so that the position set back to the start
    // is stored.
    if (got == 0 && !anew) return 0;
    db.exec("BEGIN");
    // The row lock holds off another ingester of this log until COMMIT, so the place compared here
    // is still the place when it is overwritten below.
    const PgResult held = db.exec(
        "SELECT position, last_number FROM vez_ingest.event_logs WHERE workstation = $1 "
        "FOR UPDATE",
        Params().text(name_));
    // If this process read on from 4096 while the row now says 5000, the events collected here may
    // already be stored; inserting them would double them.
    if (held.rows() > 0 &&
        (held.integer(0, 0) != events_.position || held.integer(0, 1) != lastEvent_)) {
        // Another ingester moved on: start again from what the database holds.
        db.exec("ROLLBACK");
        // pass() sees this flag and leaves before it touches the tests; the next pass loads first.
        loaded_ = false;
        result.pending = true;
        return 0;
    }
    for (const LiveEvent& e : fresh) {
        db.exec(
            "INSERT INTO vez.events (at, workstation, analyzer, channel, kind, detail) "
            "VALUES ($1::timestamptz, $2, $3, $4, $5, $6)",
            Params()
                .text(e.at)
                .text(name_)
                .text(analyzer_)
                .optionalText(e.channel > 0 ? std::optional(std::to_string(e.channel))
                                            : std::nullopt)
                .text(e.kind)
                .text(e.detail));
        // Inside the same transaction as the event: once the log's position has passed this line
        // it is not read again, so a follow stored separately could be lost for good.
        if (e.kind == "test_started" && !e.detail.empty()) follow(db, e.detail);
    }
    db.exec(
        "INSERT INTO vez_ingest.event_logs (workstation, path, position, line, head, last_number) "
        "VALUES ($1, $2, $3, $4, $5::bytea, $6) ON CONFLICT (workstation) DO UPDATE SET path = "
        "EXCLUDED.path, position = EXCLUDED.position, line = EXCLUDED.line, head = EXCLUDED.head, "
        "last_number = EXCLUDED.last_number",
        Params()
            .text(name_)
            .text(mark.path)
            .integer(mark.position)
            .integer(mark.line)
            .text(hexBytes(mark.head))
            .integer(last));
    db.exec("COMMIT");
    events_ = mark;
    lastEvent_ = last;
    result.events += static_cast<long long>(fresh.size());
    return got;
}

void WorkstationIngest::publishState(Pg& db) {
    const std::string text = readWhole(dir_ + "/" + kLiveStateFileName);
    // stateText_ is set only after COMMIT, so a state that was not published is tried again on the
    // next pass.
    if (text == stateText_) return;
    const auto state = parseLiveState(text);
    // Being replaced, or not written whole: the next look. Texts the database would refuse
    // leave the state as last published.
    if (!state || !isDatabaseText(text)) return;
    analyzer_ = state->model.empty() ? state->address : state->model + " " + state->address;
    // A test on a channel beyond the stated count still gets its row: with a count of 2 and a test
    // at index 4, five rows are written.
    int channels = state->channels;
    for (int c = 0; c < kChannels; ++c) {
        if (!state->channel[static_cast<std::size_t>(c)].test.empty()) {
            channels = std::max(channels, c + 1);
        }
    }
    // One transaction for all channels, so that a reader of the table does not see half of the old
    // state and half of the new.
    db.exec("BEGIN");
    for (int c = 0; c < channels; ++c) {
        const LiveChannel& ch = state->channel[static_cast<std::size_t>(c)];
        const std::string mode = modeText(ch.mode);
        // Channels are stored from 1. A mode without a text is stored as its number; a time or
        // scheme of another form becomes null instead of failing the insert.
        db.exec(
            "INSERT INTO vez.channel_state (workstation, analyzer, channel, mode, mode_code, "
            "cycle, step, voltage_v, current_a, esr_ohm, link_up, records_waiting, "
            "writing_blocked, test, seen_at, scheme, published_at) VALUES ($1, $2, $3, $4, $5, "
            "$6, $7, $8, $9, $10, $11, $12, $13, $14, $15::timestamptz, $16, now()) "
            "ON CONFLICT (workstation, channel) DO UPDATE SET analyzer = EXCLUDED.analyzer, "
            "mode = EXCLUDED.mode, mode_code = EXCLUDED.mode_code, cycle = EXCLUDED.cycle, "
            "step = EXCLUDED.step, voltage_v = EXCLUDED.voltage_v, current_a = "
            "EXCLUDED.current_a, esr_ohm = EXCLUDED.esr_ohm, link_up = EXCLUDED.link_up, "
            "records_waiting = EXCLUDED.records_waiting, writing_blocked = "
            "EXCLUDED.writing_blocked, test = EXCLUDED.test, seen_at = EXCLUDED.seen_at, "
            "scheme = EXCLUDED.scheme, published_at = now()",
            Params()
                .text(name_)
                .text(analyzer_)
                .integer(c + 1)
                .text(mode.empty() ? std::to_string(ch.mode) : mode)
                .integer(ch.mode)
                .integer(ch.cycle)
                .integer(ch.step)
                .real(ch.voltage)
                .real(ch.current)
                .real(ch.esr)
                .text(state->linkUp ? "true" : "false")
                .integer(state->recordsWaiting)
                .text(state->writingBlockedSince.empty() ? "false" : "true")
                .text(ch.test)
                .optionalText(isUtcTime(state->at) ? std::optional(state->at) : std::nullopt)
                .optionalText(ch.scheme == "master" || ch.scheme == "slave" ||
                                      ch.scheme == "single"
                                  ? std::optional(ch.scheme)
                                  : std::nullopt));
    }
    db.exec("COMMIT");
    stateText_ = text;
}

// Taking up a name again revives its old row, and the test id that comes back lets attach() notice
// when the files have since been given to another test. An entry already in the map keeps its
// reader and id.
void WorkstationIngest::follow(Pg& db, const std::string& name) {
    const PgResult r = db.exec(
        "INSERT INTO vez_ingest.follows (workstation, name) VALUES ($1, $2) ON CONFLICT "
        "(workstation, name) DO UPDATE SET active = true RETURNING test_id",
        Params().text(name_).text(name));
    Follow& f = follows_[name];
    if (!f.knownTestId && r.rows() > 0 && !r.isNull(0, 0)) f.knownTestId = r.integer(0, 0);
}

// The row stays, with its test id, and is only marked inactive. Taking the entry out of the map is
// left to the caller.
void WorkstationIngest::stopFollowing(Pg& db, const std::string& name, Follow&) {
    db.exec("UPDATE vez_ingest.follows SET active = false WHERE workstation = $1 AND name = $2",
            Params().text(name_).text(name));
}

// Called for a follow without a reader: after a load, for a new name, or once step() found the
// files replaced.
bool WorkstationIngest::attach(Pg& db, const std::string& name, Follow& f, long long clkLimit,
                               bool running) {
    const auto header = findTestHeader(name, running ? clkLimit : -1);
    if (!header) return false;
    const long long id = registerTest(db, *header, name_, name);
    // If the follow knew test 7 and the header now registers as 9, test 7 is closed here; one that
    // already has an end keeps it. This comes before the follow's row takes the new id, so a stop
    // in between leaves 7 there to be found again.
    if (f.knownTestId && *f.knownTestId != id) {
        // The names hold a new test; the one read under them before, unless it was seen to end,
        // ended unseen: what was not read of it is gone.
        const PgResult r = db.exec(
            "UPDATE vez.tests SET ended_at = now(), end_reason = 'replaced' "
            "WHERE test_id = $1 AND ended_at IS NULL",
            Params().integer(*f.knownTestId));
        if (r.affected() > 0) {
            log_(name + ": holds a new test now; the one before it ended unseen (replaced)");
        }
    }
    db.exec("UPDATE vez_ingest.follows SET test_id = $3 WHERE workstation = $1 AND name = $2",
            Params().text(name_).text(name).integer(id));
    f.knownTestId = id;
    f.test = std::make_unique<TestIngest>(name, id, *header, log_);
    // Gives the new reader the place the database holds for this test, needed before its first
    // step.
    f.test->load(db);
    return true;
}

PassResult WorkstationIngest::pass(Pg& db, long long budget) {
    if (!loaded_) load(db);
    PassResult result;
    // The live state first: the events take the analyzer's name from it.
    if (loaded_) publishState(db);
    // The way back: requests addressed by the name the state was published under.
    if (loaded_) requests_.pass(db, name_);
    // The log before the checkpoint: see the header.
    result.bytes += readEvents(db, budget, result);
    if (!loaded_) return result;
    const std::string checkpoint = dir_ + "/" + kCheckpointFileName;
    // The age is taken before the checkpoint is read: if it is replaced in between, the lag comes
    // out too long rather than too short.
    const auto committedAt = secondsSince(checkpoint);
    const auto lookedAt = std::chrono::steady_clock::now();
    const auto found = runningTests(dir_);
    if (!found) {
        // Without the commit record nothing may be read of a running test, and an ended one
        // cannot be told from it.
        if (committedAt && !checkpointSaid_) log_(checkpoint + ": does not read; tests wait");
        // Reset while the file is missing, so one that appears later and does not read is reported
        // again.
        checkpointSaid_ = committedAt.has_value();
        return result;
    }
    checkpointSaid_ = false;
    const std::map<std::string, TestScope>& running = *found;
    // Catches tests whose start was not learnt from the log.
    for (const auto& [name, scope] : running) {
        if (!follows_.count(name)) follow(db, name);
    }
    // The iterator is advanced by hand in every branch, because ended tests are erased on the way.
    // name refers to the key inside the map, so erasing comes after its last use.
    for (auto it = follows_.begin(); it != follows_.end();) {
        const std::string& name = it->first;
        Follow& f = it->second;
        const auto r = running.find(name);
        const bool isRunning = r != running.end();
        // The default scope has no current part and no limits, which has an ended test read whole.
        const TestScope scope = isRunning ? r->second : TestScope{};
        if (!f.test && !attach(db, name, f, scope.clkLimit, isRunning)) {
            if (!isRunning) {
                // Ended, and nothing in its files makes a test: there is nothing to follow.
                log_(name + ": no test in its files; not followed");
                stopFollowing(db, name, f);
                it = follows_.erase(it);
                continue;
            }
            ++it;
            continue;
        }
        // The budget is given in full to each test, and was to the log as well, so one pass may
        // read several times that amount.
        const StepResult s = f.test->step(db, scope, budget);
        result.bytes += s.bytes;
        result.pending = result.pending || s.pending || s.replaced;
        // The known id is kept, so that attach() on the next pass can close the old test; pending
        // asks for that pass.
        if (s.replaced) {
            f.test.reset();
            ++it;
            continue;
        }
        if (s.bytes > 0 && isRunning && committedAt) {
            // A checkpoint 1.5 s old when looked at and rows committed 0.5 s after that give a lag
            // of 2.0 s. The steady clock keeps the second part free of clock changes.
            lastLag_ =
                *committedAt +
                std::chrono::duration<double>(std::chrono::steady_clock::now() - lookedAt).count();
        }
        // After a conflict the step did nothing, so the test may still have lines to read and
        // stays for another pass.
        if (!isRunning && !s.pending && !s.conflict) {
            // The end is written before the follow is made inactive: a stop between the two leaves
            // the follow active, and the test is taken up again.
            if (!f.test->finished()) f.test->finish(db);
            stopFollowing(db, name, f);
            it = follows_.erase(it);
            continue;
        }
        ++it;
    }
    return result;
}

}  // namespace vez::lab
