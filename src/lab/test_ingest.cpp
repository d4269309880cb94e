/*
 * Brings a test's growing RAW parts and CLK file into the database in steps, each going on from
 * where the last committed one stopped. registerTest makes the test's rows, load fetches the file
 * marks, the carry and the version, step reads what is new, and finish records the end. Marks,
 * carry and version are committed in the same transaction as the points they stand for. The carry
 * runs from point to point through the parts, so parts are read by rising cycle, and a part that
 * changed on disk is taken back with all that follow it.
 */
#include "lab/test_ingest.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <filesystem>
#include <memory>

#include "analysis/clk_cycles.h"
#include "analysis/csv_export.h"
#include "analysis/csv_text.h"
#include "analysis/test_files.h"
#include "core/cp1251.h"
#include "core/number_text.h"
#include "lab/clk_rows.h"
#include "lab/copy_stream.h"
#include "lab/db_text.h"
#include "lab/point_tiles.h"
#include "recording/raw_columns.h"
#include "recording/test_commands.h"

namespace vez::lab {
namespace {

namespace fs = std::filesystem;
using analysis::PartLine;
using analysis::PartLineReader;
using analysis::PointCarry;

constexpr const char* kPointsCopy =
    "COPY vez.points (test_id, cycle, step, mode, time_s, test_time_s, voltage_v, current_a, "
    "esr_ohm, charge_ah, energy_wh, line) FROM STDIN";
constexpr const char* kCyclesCopy =
    "COPY vez.cycles (test_id, cycle, step, mode, duration_s, end_voltage_v, end_current_a, "
    "esr_ohm, charge_ah, energy_wh, capacitance_f, esr_charge_ohm, esr_discharge_ohm, "
    "leakage_current_a, coulombic_efficiency, energy_efficiency) FROM STDIN";
// Below the cycle numbers, so the `part >= $2` of rollBackParts does not reach the CLK file's row.
constexpr long long kClkPart = -1;            // the CLK file's row among the parts
constexpr std::size_t kFrontBytes = 1 << 16;  // more than any header
constexpr long long kGapStats = 64;  // parts looked for by name before the directory is listed
constexpr std::size_t kTailBytes = 4096;
constexpr int kDamagedShown = 20;  // per file and run, so that a broken file does not flood the log
// Parts read whole looked at again per step: a stat each while unchanged. A test of thousands
// of cycles has its parts looked at in turns, each within a few seconds.
constexpr std::size_t kWholeLooks = 512;

// Lines of the files are compared as raw bytes, before any decoding, so the text is converted to
// cp1251 once and kept.
const std::string& endTextBytes() {
    static const std::string bytes = utf8ToCp1251(kStoppedByOperator);
    return bytes;
}

bool isEndText(std::string_view line) { return line.rfind(endTextBytes(), 0) == 0; }

// to_chars without a precision writes the shortest digits that read back as the same double, so a
// carry does not drift when it is saved and loaded.
std::string real(double d) {
    char buf[32];
    return std::string(buf, std::to_chars(buf, buf + sizeof buf, d).ptr);
}

// An array literal for a float8[] column. parseCarry reads the six fields back by position, so the
// order must stay the same in both.
std::string carryText(const PointCarry& c) {
    return "{" + real(static_cast<double>(c.cycle)) + "," + real(c.step) + "," +
           real(c.stepSeconds) + "," + real(c.charge) + "," + real(c.energy) + "," +
           real(c.elapsed) + "}";
}

// Takes exactly six numbers: "{3,2,10.5,0.4,1.2,900}" gives cycle 3, step 2 and 10.5 step seconds,
// while five numbers, "{}" or a missing brace give nullopt.
std::optional<PointCarry> parseCarry(std::string_view text) {
    if (text.size() < 2 || text.front() != '{' || text.back() != '}') return std::nullopt;
    text = text.substr(1, text.size() - 2);
    std::vector<double> v;
    while (!text.empty()) {
        // The last number has no comma after it: both mins then stop at the end of the text, which
        // empties it and ends the loop.
        const std::size_t comma = std::min(text.find(','), text.size());
        const auto d = parseNumber(text.substr(0, comma));
        if (!d) return std::nullopt;
        v.push_back(*d);
        text.remove_prefix(std::min(comma + 1, text.size()));
    }
    if (v.size() != 6) return std::nullopt;
    return PointCarry{static_cast<long long>(v[0]), static_cast<int>(v[1]), v[2], v[3], v[4], v[5]};
}

// A point as a binary row of vez.points: the fields the export's points file gives it, each the
// file's own digits in SI units, as numbers, and its line in its part.
// Returns what the point shows on a chart, in the values the table holds.
ChartSample putPoint(CopyStream& rows, long long testId, const analysis::TestPoint& p,
                     long long line, std::string& fields) {
    fields.clear();
    analysis::appendPointFields(fields, p, '\t');
    // The fields are taken strictly from left to right: cycle, step, mode, then seven numbers.
    // `rest` views the caller's `fields`, which must not change until the row is written.
    std::string_view rest = fields;
    const auto next = [&rest] {
        const std::size_t tab = std::min(rest.find('\t'), rest.size());
        const std::string_view field = rest.substr(0, tab);
        rest.remove_prefix(std::min(tab + 1, rest.size()));
        return field;
    };
    // The count must match the columns named in kPointsCopy: test id, cycle, step, mode, seven
    // numbers and the line make 12. The calls below follow the same order, as a binary row carries
    // no column names.
    rows.tuple(12);
    rows.int64(testId);
    // The cycle's text is passed over, as the number itself is sent from the point; the step's
    // goes the same way below.
    next();
    rows.int32(static_cast<std::int32_t>(p.cycle));
    next();
    rows.int16(static_cast<std::int16_t>(p.step));
    rows.bytes(next());
    std::array<double, 7> values{};  // time_s, test_time_s, voltage_v, current_a, ...
    for (double& v : values) {
        const std::string_view text = next();
        // from_chars leaves its target alone when the text holds no number, so such a field goes
        // in as the 0 it was set to.
        std::from_chars(text.data(), text.data() + text.size(), v);
        rows.float8(v);
    }
    rows.int32(static_cast<std::int32_t>(line));
    rows.endRow();
    return {values[1], values[2], values[3]};
}

struct FileStat {
    long long size = -1;  // -1: not there
    long long modifiedNs = 0;
};

FileStat statOf(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return {};
    return {static_cast<long long>(st.st_size),
            static_cast<long long>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec};
}

long long modifiedNs(const std::string& path) { return statOf(path).modifiedNs; }

// Whole seconds, and 0 for a file that cannot be looked at, which the callers take as "no time
// known".
std::time_t modified(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_mtime : 0;
}

// "A-1.txt" becomes "A-1"; a name that is nothing but ".txt" stays, since cutting it would leave
// an empty base.
std::string withoutTxt(const std::string& name) {
    return name.size() > 4 && name.compare(name.size() - 4, 4, ".txt") == 0
               ? name.substr(0, name.size() - 4)
               : name;
}

// The last line of a file that is not empty, as its bytes.
std::string lastLine(const std::string& path) {
    FileReader file(path);
    if (!file.isOpen()) return {};
    // Only the last 4096 bytes are read, however long the file is. A shorter file is read from its
    // start.
    const long long from = std::max(0LL, file.size() - static_cast<long long>(kTailBytes));
    FileMark mark{path, from, 0, {}};
    std::string last;
    file.readLines(mark, -1, static_cast<long long>(kTailBytes), true,
                   [&](std::string_view line, long long) { last = line; });
    return last;
}

}  // namespace

long long registerTest(Pg& db, const TestHeader& h, const std::string& workstation,
                       const std::string& resultFile) {
    // A Postgres array literal: channels 3 and 4 give "{3,4}", no channels give "{}".
    std::string channels = "{";
    for (std::size_t k = 0; k < h.channels.size(); ++k) {
        channels += (k ? "," : "") + std::to_string(h.channels[k]);
    }
    channels += "}";
    const std::string analyzer = h.model.empty() ? h.address : h.model + " " + h.address;
    // A test without a CLK file has no start time in its files: its first part's time.
    std::string started = h.startedAt;
    if (started.empty()) {
        std::time_t first = 0;
        for (const auto& part : analysis::findTestFiles(resultFile).parts) {
            const std::time_t t = modified(part.path);
            if (t != 0 && (first == 0 || t < first)) first = t;
        }
        if (first != 0) started = utcText(first);
    }
    // The files' place is part of what makes the test: two workstations' analyzers may run the
    // same program on the same object at the same moment.
    std::error_code ec;
    // The path is brought to one form, so that two spellings of the same place give one key;
    // weakly_canonical also takes a path whose last parts do not exist. The database makes the md5
    // for the lookup and the insert alike.
    const std::string key = fs::weakly_canonical(resultFile, ec).string() + "\n" + h.birth;
    const auto known = [&] {
        return db.exec("SELECT test_id FROM vez.tests WHERE test_key = md5($1)",
                       Params().text(key));
    };
    // A test the database has keeps its id: an insert that meets the key would still take a
    // number from the sequence, and every start of an ingester would burn one per test.
    if (const PgResult had = known(); had.rows() > 0) return had.integer(0, 0);
    // The test and its progress row appear together or not at all, so no one finds a test that
    // step could not work on.
    db.exec("BEGIN");
    PgResult inserted = db.exec(
        "INSERT INTO vez.tests (test_key, workstation, analyzer, channel, channels, object_name, "
        "result_file, program, started_at) VALUES (md5($1), $2, $3, $4, $5::smallint[], $6, $7, "
        "$8, $9::timestamptz) ON CONFLICT (test_key) DO NOTHING RETURNING test_id",
        Params()
            .text(key)
            .text(workstation)
            .text(analyzer)
            .optionalText(h.channels.empty() ? std::nullopt
                                             : std::optional(std::to_string(h.channels[0])))
            .text(channels)
            .text(h.objectName)
            .text(resultFile)
            .text(h.program)
            .optionalText(started.empty() ? std::nullopt : std::optional(started)));
    // Another ingester may have made it meanwhile.
    const long long id = inserted.rows() > 0 ? inserted.integer(0, 0) : known().integer(0, 0);
    db.exec("SELECT vez_ingest.points_partition($1)", Params().integer(id));
    // step locks this row and takes its absence for a conflict, so it must be there before the
    // first step. DO NOTHING keeps the progress of an ingester that came first.
    db.exec("INSERT INTO vez_ingest.progress (test_id) VALUES ($1) ON CONFLICT DO NOTHING",
            Params().integer(id));
    db.exec("COMMIT");
    return id;
}

// A negative `clkLimit` means no limit but kFrontBytes. Once a CLK file opens, its answer stands
// even when it is nullopt: going on to a RAW part would give a `birth` of the other kind, and the
// same test would look like two.
std::optional<TestHeader> findTestHeader(const std::string& name, long long clkLimit) {
    const std::string base = withoutTxt(name);
    FileReader clk(base + "-CLK.txt");
    if (clk.isOpen()) {
        const long long n = clkLimit < 0 ? static_cast<long long>(kFrontBytes)
                                         : std::min<long long>(kFrontBytes, clkLimit);
        return readTestHeader(clk.front(static_cast<std::size_t>(n)), true);
    }
    // The first part that gives a whole header with a point decides; parts that do not are passed
    // over.
    for (const auto& part : analysis::findTestFiles(name).parts) {
        if (auto h = readTestHeader(FileReader(part.path).front(kFrontBytes), false)) return h;
    }
    return std::nullopt;
}

// Keeps only what identifies the test. The marks, the carry and the version come from load, which
// has to run before the first step.
TestIngest::TestIngest(std::string name, long long testId, const TestHeader& header, Log log)
    : name_(std::move(name)),
      base_(withoutTxt(name_)),
      testId_(testId),
      birth_(header.birth),
      started_(header.started),
      log_(std::move(log)) {}

// False as well while the header cannot be read whole, for instance just after the files were
// begun anew.
bool TestIngest::sameTest(long long clkLimit) const {
    const auto header = findTestHeader(name_, clkLimit);
    return header && header->birth == birth_;
}

// True for a part whose last change lies more than kSlack before the test's start. With a start at
// 12:00:10, a part changed at 12:00:07 is left out (07 + 2 < 10) and one changed at 12:00:08 is
// kept. A part already begun is not judged again, and without a known start nothing is left out.
bool TestIngest::olderThanTheTest(long long cycle) {
    // The clock's second and the file system's may round apart.
    constexpr std::time_t kSlack = 2;
    if (!started_ || parts_.count(cycle)) return false;
    const std::time_t t = modified(partPath(cycle));
    if (t == 0 || t + kSlack >= *started_) return false;
    // insert tells whether the cycle is new to the set, so the message comes once per part
    // although each step asks again.
    if (staleSaid_.insert(cycle).second) {
        log_(partPath(cycle) +
             ": written before the test began: a part of an earlier test under "
             "the same names, left out");
    }
    return true;
}

std::string TestIngest::partPath(long long cycle) const {
    return analysis::rawPartPath(base_, cycle);
}

// Throws away what is in memory and builds it from the database. Besides the start, it is the way
// back after a conflict or a failed step, when memory and database no longer agree.
void TestIngest::load(Pg& db) {
    parts_.clear();
    completeParts_.clear();
    clk_.reset();
    // -1 stands for nothing begun, so the search for parts starts at cycle 0.
    highestBegun_ = -1;
    const PgResult p =
        db.exec("SELECT version, carry, finished FROM vez_ingest.progress WHERE test_id = $1",
                Params().integer(testId_));
    version_ = p.rows() ? p.integer(0, 0) : 0;
    carry_ = p.rows() ? parseCarry(p.text(0, 1)).value_or(PointCarry{}) : PointCarry{};
    finished_ = p.rows() && p.text(0, 2) == "t";
    const PgResult f = db.exec(
        "SELECT part, position, line, head, time_format, start_carry, complete "
        "FROM vez_ingest.files WHERE test_id = $1",
        Params().integer(testId_));
    for (int r = 0; r < f.rows(); ++r) {
        const long long part = f.integer(r, 0);
        FileMark mark{part == kClkPart ? base_ + "-CLK.txt" : partPath(part), f.integer(r, 1),
                      f.integer(r, 2), unhexBytes(f.text(r, 3))};
        const std::optional<int> timeFormat =
            f.isNull(r, 4) ? std::nullopt : std::optional(static_cast<int>(f.integer(r, 4)));
        if (part == kClkPart) {
            clk_ = Clk{std::move(mark), timeFormat};
            continue;
        }
        // Counts whole and open parts alike: partsToRead looks for unknown parts above this cycle
        // only, cycle 0 apart.
        highestBegun_ = std::max(highestBegun_, part);
        const std::optional<PointCarry> startCarry =
            f.isNull(r, 5) ? std::nullopt : parseCarry(f.text(r, 5));
        if (f.text(r, 6) == "t") {
            completeParts_[part] = Whole{std::move(mark), startCarry};
            continue;
        }
        Part& p = parts_[part];
        p.mark = std::move(mark);
        p.timeFormat = timeFormat;
        p.startCarry = startCarry;
    }
}

// The cycles to look at now, in rising order thanks to the set, as the carry needs them. With no
// current part the directory is listed in full; while a test runs the listing is avoided where it
// can be, since this is asked at every step.
std::vector<long long> TestIngest::partsToRead(const TestScope& scope) {
    std::set<long long> cycles;
    // Both bounds are exclusive.
    const auto listed = [&](long long above, long long below) {
        for (const auto& part : analysis::findTestFiles(name_).parts) {
            if (part.cycle > above && part.cycle < below) cycles.insert(part.cycle);
        }
    };
    if (!scope.currentPart) {
        listed(-1, std::numeric_limits<long long>::max());
        for (const auto& [cycle, part] : parts_) cycles.insert(cycle);
    } else {
        const long long current = *scope.currentPart;
        for (const auto& [cycle, part] : parts_) {
            if (cycle <= current) cycles.insert(cycle);
        }
        cycles.insert(current);
        // Parts of cycles begun since the last look: by name while few, else from the directory.
        if (current - highestBegun_ - 1 <= kGapStats) {
            std::error_code ec;
            for (long long c = highestBegun_ + 1; c < current; ++c) {
                if (fs::exists(partPath(c), ec)) cycles.insert(c);
            }
        } else {
            listed(highestBegun_, current);
        }
        // The start names part 1 and cycle 0's part is made after it, at the test's first point:
        // it is looked for until it is begun, whichever parts were begun before it.
        std::error_code ec;
        if (current > 0 && !parts_.count(0) && !completeParts_.count(0) &&
            fs::exists(partPath(0), ec)) {
            cycles.insert(0);
        }
    }
    std::vector<long long> out;
    for (const long long c : cycles) {
        // Last filter for all the ways a cycle got in: parts read whole are watched by
        // changedWholePart instead, and parts left over from an earlier test are dropped.
        if (!completeParts_.count(c) && !olderThanTheTest(c)) out.push_back(c);
    }
    return out;
}

// Takes back the part and all later ones, in the database and in memory, because each later point
// was worked out from a carry that passed through this part. It must run inside step's
// transaction: the deletes and the new marks have to be committed together.
void TestIngest::rollBackParts(Pg& db, long long cycle, const char* why) {
    log_(partPath(cycle) + ": " + why + ": its points are read again");
    db.exec("DELETE FROM vez.points WHERE test_id = $1 AND cycle >= $2",
            Params().integer(testId_).integer(cycle));
    dropTilesFrom(db, testId_, cycle);
    db.exec("DELETE FROM vez_ingest.files WHERE test_id = $1 AND part >= $2",
            Params().integer(testId_).integer(cycle));
    // The carry before the first point taken back; parts read whole come before the others.
    std::optional<PointCarry> start;
    for (auto it = completeParts_.lower_bound(cycle); it != completeParts_.end();) {
        if (!start) start = it->second.startCarry;
        it = completeParts_.erase(it);
    }
    // Open parts keep their entry with an empty mark, and `dirty` makes saveFiles write the row
    // deleted above again.
    for (auto& [c, part] : parts_) {
        if (c < cycle) continue;
        if (!start && part.startCarry) start = part.startCarry;
        part = Part{};
        part.mark.path = partPath(c);
        part.dirty = true;
    }
    // Looked for again from this cycle on: a part read whole is no longer among the parts.
    highestBegun_ = std::min(highestBegun_, cycle - 1);
    // No start carry means that none of these parts gave a point, so the carry has not moved
    // since.
    if (start) carry_ = *start;
}

// Finds one part that was read whole and has changed since, with the reason for the log. One is
// enough: rollBackParts takes the later ones with it, and an earlier one turns up at a later step.
std::optional<std::pair<long long, const char*>> TestIngest::changedWholePart() {
    // A long test's parts in turns, from where the last step left off.
    auto it = completeParts_.lower_bound(nextWholeLook_);
    const std::size_t looks = std::min(completeParts_.size(), kWholeLooks);
    for (std::size_t n = 0; n < looks; ++n, ++it) {
        if (it == completeParts_.end()) it = completeParts_.begin();
        auto& [cycle, whole] = *it;
        const FileStat now = statOf(whole.mark.path);
        // A part removed stays as read; at the test's end it is said to be missing.
        if (now.size < 0) continue;
        // Same size and same time: the file is not opened, which keeps the usual look at one stat.
        if (now.size == whole.mark.position && now.modifiedNs == whole.modifiedNs) continue;
        const FileReader file(whole.mark.path);
        const FileFound found = file.check(whole.mark);
        if (found == FileFound::Cut) return {{cycle, "shorter than what was read"}};
        if (found == FileFound::Replaced) return {{cycle, "written anew"}};
        // The bytes read are still there but more came after them. The part was closed as
        // finished, so plain reading would not return to it.
        if (found == FileFound::Same && file.size() > whole.mark.position) {
            return {{cycle, "grown after it was read whole"}};
        }
        // The content proved unchanged, so the new time is remembered and the next look can stop
        // at the stat.
        whole.modifiedNs = now.modifiedNs;
    }
    nextWholeLook_ = it == completeParts_.end() ? 0 : it->first;
    return std::nullopt;
}

void TestIngest::damaged(const std::string& path, long long line) {
    const int shown = ++damagedShown_[path];
    if (shown <= kDamagedShown) log_(path + ":" + std::to_string(line) + ": damaged line skipped");
    if (shown == kDamagedShown) log_(path + ": further damaged lines are skipped without a word");
}

// The CLK file is one file for the whole test, so all cycle rows go and reading starts from byte
// 0. Like rollBackParts, it belongs inside step's transaction.
void TestIngest::rollBackClk(Pg& db, const char* why) {
    log_(base_ + "-CLK.txt: " + why + ": its lines are read again");
    db.exec("DELETE FROM vez.cycles WHERE test_id = $1", Params().integer(testId_));
    clk_ = Clk{FileMark{base_ + "-CLK.txt", 0, 0, {}}, std::nullopt, true};
}

// Writes the marks of the files touched since the last commit, in the same transaction as their
// rows; otherwise a restart would read lines twice or skip them. The dirty flags stay set here and
// are cleared by step after the commit.
void TestIngest::saveFiles(Pg& db) {
    const auto save = [&](long long part, const FileMark& m, const std::optional<int>& timeFormat,
                          const std::optional<PointCarry>& start, bool complete) {
        db.exec(
            "INSERT INTO vez_ingest.files (test_id, part, path, position, line, head, time_format, "
            "start_carry, complete) VALUES ($1, $2, $3, $4, $5, $6::bytea, $7, $8::float8[], $9) "
            "ON CONFLICT (test_id, part) DO UPDATE SET path = EXCLUDED.path, position = "
            "EXCLUDED.position, line = EXCLUDED.line, head = EXCLUDED.head, time_format = "
            "EXCLUDED.time_format, start_carry = EXCLUDED.start_carry, complete = "
            "EXCLUDED.complete",
            Params()
                .integer(testId_)
                .integer(part)
                .text(m.path)
                .integer(m.position)
                .integer(m.line)
                .text(hexBytes(m.head))
                .optionalText(timeFormat ? std::optional(std::to_string(*timeFormat))
                                         : std::nullopt)
                .optionalText(start ? std::optional(carryText(*start)) : std::nullopt)
                .text(complete ? "true" : "false"));
    };
    for (auto& [cycle, part] : parts_) {
        if (part.dirty) save(cycle, part.mark, part.timeFormat, part.startCarry, part.complete);
    }
    // The CLK file is never saved as complete, as lines are added to it through the whole test.
    if (clk_ && clk_->dirty) save(kClkPart, clk_->mark, clk_->timeFormat, std::nullopt, false);
}

// Works in three stages. The plan is made from the files alone, so a step without news opens no
// transaction. Then, under the lock on the progress row, changed files are taken back or the step
// is given up. Last, new lines are streamed in up to about `budget` bytes. `pending` asks for
// another step soon, `conflict` says the state was loaded anew, `replaced` that the names now hold
// another test.
StepResult TestIngest::step(Pg& db, const TestScope& scope, long long budget) {
    StepResult result;
    const bool running = scope.currentPart.has_value();
    struct Planned {
        long long cycle;
        std::unique_ptr<FileReader> file;
        long long target;  // where reading may go to now
        bool finished;     // the part is whole: nothing will be added to it
    };
    std::vector<Planned> plan;
    const auto changedWhole = changedWholePart();
    bool work = changedWhole.has_value();
    behind_ = 0;
    // A part before the current one is finished, but for one: a test's start names part 1,
    // and cycle 0's part is made after it, at the first point. That one is the newer while the
    // first frame is under way, nothing of it committed yet, and finished once part 1 is
    // written after it.
    const bool startNamed = running && *scope.currentPart == 1;
    const auto startWritten = startNamed ? modifiedNs(partPath(1)) : 0;
    for (const long long c : partsToRead(scope)) {
        auto file = std::make_unique<FileReader>(partPath(c));
        if (!file->isOpen()) continue;
        const bool current = running && c == *scope.currentPart;
        // break, not continue: cycle 0 comes first in the order, so nothing is planned and part 1
        // waits as well. Reading part 1 first would carry its points into cycle 0. If part 1 does
        // not exist yet, its time is 0 and the comparison holds too.
        if (startNamed && c == 0 && modifiedNs(partPath(0)) >= startWritten) break;
        // In the current part only the bytes up to rawLimit are wanted, and never more than the
        // file holds.
        const long long target = current ? std::min(scope.rawLimit, file->size()) : file->size();
        const auto known = parts_.find(c);
        const long long at = known == parts_.end() ? 0 : known->second.mark.position;
        const bool finished = !current;
        // Something to read, something cut back, or a part to close.
        work = work || target > at || file->size() < at || (finished && known != parts_.end());
        // Bytes still unread when the step began; a file that got shorter counts as 0 instead of
        // lowering the sum.
        behind_ += std::max(0LL, target - at);
        plan.push_back({c, std::move(file), target, finished});
    }
    const std::string clkPath = base_ + "-CLK.txt";
    std::unique_ptr<FileReader> clkFile;
    long long clkTarget = 0;
    // While the test runs, a negative clkLimit leaves the CLK file alone for this step; after the
    // end it is read to its full size.
    if (!running || scope.clkLimit >= 0) {
        clkFile = std::make_unique<FileReader>(clkPath);
        if (!clkFile->isOpen()) {
            clkFile.reset();
        } else {
            clkTarget = running ? std::min(scope.clkLimit, clkFile->size()) : clkFile->size();
            const long long at = clk_ ? clk_->mark.position : 0;
            work = work || clkTarget > at || clkFile->size() < at;
            behind_ += std::max(0LL, clkTarget - at);
        }
    }
    if (!work) return result;

    long long used = 0;
    bool changed = false;
    db.exec("BEGIN");
    try {
        // FOR UPDATE holds other ingesters of this test back until the commit. A version other
        // than the one in memory means that someone else has moved the marks, and going on from
        // the old ones would store points twice.
        const PgResult v =
            db.exec("SELECT version FROM vez_ingest.progress WHERE test_id = $1 FOR UPDATE",
                    Params().integer(testId_));
        if (v.rows() == 0 || v.integer(0, 0) != version_) {
            db.exec("ROLLBACK");
            load(db);
            result.conflict = true;
            result.pending = true;
            return result;
        }
        // Files that are not what was read of them: either the names hold another test now, or
        // they are taken back, their rows before any new row streams in.
        const auto isSame = [&](FileFound found) { return found == FileFound::Same; };
        // All files are checked before anything is deleted: if the names now hold another test,
        // the rows of this one must stay as they are.
        bool allSame = true;
        for (const Planned& p : plan) {
            const auto known = parts_.find(p.cycle);
            if (known != parts_.end() && known->second.mark.position > 0) {
                allSame = allSame && isSame(p.file->check(known->second.mark));
            }
        }
        if (clkFile && clk_ && clk_->mark.position > 0) {
            allSame = allSame && isSame(clkFile->check(clk_->mark));
        }
        allSame = allSame && !changedWhole;
        // The header is read again only when some file differs, so the usual step is spared it.
        if (!allSame && !sameTest(running ? scope.clkLimit : -1)) {
            db.exec("ROLLBACK");
            result.replaced = true;
            return result;
        }
        for (const Planned& p : plan) {
            const auto known = parts_.find(p.cycle);
            // Taking back a lower cycle empties the marks of the later ones, so they fall out here
            // and are not taken back a second time.
            if (known == parts_.end() || known->second.mark.position == 0) continue;
            const FileFound found = p.file->check(known->second.mark);
            if (found == FileFound::Cut) rollBackParts(db, p.cycle, "shorter than what was read");
            if (found == FileFound::Replaced) rollBackParts(db, p.cycle, "written anew");
            changed = changed || found != FileFound::Same;
        }
        if (clkFile && clk_ && clk_->mark.position > 0) {
            const FileFound found = clkFile->check(clk_->mark);
            if (found == FileFound::Cut) rollBackClk(db, "shorter than what was read");
            if (found == FileFound::Replaced) rollBackClk(db, "written anew");
            changed = changed || found != FileFound::Same;
        }
        if (changedWhole) {
            // Its rows and those after them go first; the next step reads them again in order.
            rollBackParts(db, changedWhole->first, changedWhole->second);
            // The plan was made before the rollback and does not hold the part taken back; reading
            // it now would put later points ahead of earlier ones.
            plan.clear();
            clkFile.reset();
            changed = true;
            result.pending = true;
        }

        CopyStream points(db, kPointsCopy, CopyFormat::Binary);
        TileBuilder tiles;
        std::string fields;
        for (const Planned& p : plan) {
            if (used >= budget) {
                result.pending = true;
                break;
            }
            // Must be asked before parts_[p.cycle], which creates the entry.
            const bool begun = parts_.count(p.cycle) > 0;
            Part& part = parts_[p.cycle];
            if (!begun) {
                part.mark.path = partPath(p.cycle);
                highestBegun_ = std::max(highestBegun_, p.cycle);
            }
            // Starts from the carry the previous part left. The time format comes from an earlier
            // step when there was one, since the column header lies before the mark and is not
            // read again.
            PartLineReader reader(carry_);
            reader.beginPart(p.cycle, part.timeFormat);
            const std::string& path = part.mark.path;
            const long long got = p.file->readLines(
                part.mark, p.target, budget - used, p.finished,
                [&](std::string_view line, long long number) {
                    // Copied before take, which moves the carry on: this is the state
                    // rollBackParts needs to restore if the part is read again.
                    const PointCarry before = reader.carry();
                    switch (reader.take(line)) {
                        case PartLine::Point:
                            if (!isMnemonic(reader.point().mode)) {
                                damaged(path, number);
                                break;
                            }
                            if (!part.startCarry) part.startCarry = before;
                            {
                                const ChartSample s =
                                    putPoint(points, testId_, reader.point(), number, fields);
                                tiles.add(s);
                                tiles.addToCycle(reader.point().cycle, s.time);
                            }
                            break;
                        case PartLine::Damaged:
                            damaged(path, number);
                            break;
                        case PartLine::Text:
                            // Text above the column header is the part's header and passes in
                            // silence. Below it only the operator's end line is expected.
                            if (reader.timeFormat() && !isEndText(line)) damaged(path, number);
                            break;
                        case PartLine::NoColumnHeader:
                            if (!part.reported) {
                                log_(path +
                                     ": measured lines before a column header: the part "
                                     "is left out");
                            }
                            part.reported = true;
                            break;
                        case PartLine::ColumnHeader:
                            break;
                    }
                });
            carry_ = reader.carry();
            part.timeFormat = reader.timeFormat();
            used += got;
            // A part just begun is saved even if no whole line could be read, so that load knows
            // of it.
            if (got > 0 || !begun) part.dirty = true;
            if (part.mark.position < p.target) {
                // The parts after it wait until it is read.
                result.pending = true;
                break;
            }
            if (p.finished && part.mark.position >= p.file->size()) {
                if (!part.timeFormat && !part.reported) {
                    log_(path + ": no column header: not a RAW part, left out");
                }
                part.complete = true;
                part.dirty = true;
            }
            changed = changed || part.dirty;
        }
        // Ends the COPY before the tiles are saved and the CLK rows are copied: a Postgres
        // connection takes no other command while a COPY is under way.
        points.finish();
        tiles.save(db, testId_);

        if (clkFile) {
            if (!clk_) clk_ = Clk{FileMark{clkPath, 0, 0, {}}, std::nullopt, true};
            CopyStream cycles(db, kCyclesCopy);
            // At least 65536 bytes are allowed here even when the points used up the budget, so a
            // long backlog of points does not hold the cycle lines back.
            const long long got = clkFile->readLines(
                clk_->mark, clkTarget, std::max(budget - used, 1LL << 16), !running,
                [&](std::string_view line, long long number) {
                    if (isColumnHeader(line)) {
                        clk_->timeFormat = clkTimeFormat(line);
                        if (!clk_->timeFormat) damaged(clkPath, number);
                        return;
                    }
                    if (!readInteger(line, kCycleColumn)) {
                        if (clk_->timeFormat && !isEndText(line)) damaged(clkPath, number);
                        return;
                    }
                    std::string& row = cycles.row();
                    // Remembers where this row starts. The fields are appended straight to the
                    // stream's buffer, and a line that fails halfway is cut off again at this
                    // place, leaving the earlier rows whole.
                    const std::size_t start = row.size();
                    analysis::appendInteger(row, testId_);
                    row.push_back('\t');
                    if (clk_->timeFormat && appendClkFields(row, line, *clk_->timeFormat)) {
                        cycles.endRow();
                    } else {
                        row.resize(start);
                        damaged(clkPath, number);
                    }
                });
            cycles.finish();
            used += got;
            if (got > 0) clk_->dirty = true;
            if (clk_->mark.position < clkTarget) result.pending = true;
            changed = changed || clk_->dirty;
        }

        // The plan saw work but no whole line came of it, for example when the last line is half
        // written. Nothing is committed, so the version stays and other ingesters see no conflict.
        if (!changed && used == 0) {
            db.exec("ROLLBACK");
            return result;
        }
        db.exec(
            "UPDATE vez_ingest.progress SET version = version + 1, carry = $2::float8[] "
            "WHERE test_id = $1",
            Params().integer(testId_).text(carryText(carry_)));
        saveFiles(db);
        db.exec("COMMIT");
    } catch (...) {
        // The state in memory is ahead of the database now: the caller loads it again.
        db.rollBackAfterFailure();
        throw;
    }
    // Follows the database only after the commit, as do the dirty flags below. Parts now complete
    // move to completeParts_, where changedWholePart watches them.
    ++version_;
    for (auto it = parts_.begin(); it != parts_.end();) {
        it->second.dirty = false;
        if (it->second.complete) {
            completeParts_[it->first] = Whole{std::move(it->second.mark), it->second.startCarry};
            it = parts_.erase(it);
        } else {
            ++it;
        }
    }
    if (clk_) clk_->dirty = false;
    result.bytes = used;
    return result;
}

// Meant for after the last step, when the files are at rest: the end time is the latest change
// among the CLK file and the parts, and stays NULL if none of them can be looked at.
void TestIngest::finish(Pg& db) {
    const analysis::TestFiles files = analysis::findTestFiles(name_);
    std::time_t ended = modified(files.clkPath);
    for (const auto& part : files.parts) ended = std::max(ended, modified(part.path));
    // The end line of an operator's stop ends both files; a program that ran to its end has
    // its last point in the END mode.
    const std::string last =
        lastLine(files.clkPath.empty() ? (files.parts.empty() ? "" : files.parts.back().path)
                                       : files.clkPath);
    std::string reason = "ended";
    // The operator's line is looked for first, as it says more than the mode of the last point;
    // "ended" is left for a test that shows neither.
    if (isEndText(last)) {
        reason = "operator";
    } else if (!files.parts.empty() &&
               columnText(lastLine(files.parts.back().path), kModeColumn) == "END") {
        reason = "completed";
    }
    db.exec("BEGIN");
    // `ended_at IS NULL` lets a repeated call keep the end and the reason that were stored first.
    db.exec(
        "UPDATE vez.tests SET ended_at = $2::timestamptz, end_reason = $3 "
        "WHERE test_id = $1 AND ended_at IS NULL",
        Params()
            .integer(testId_)
            .optionalText(ended ? std::optional(utcText(ended)) : std::nullopt)
            .text(reason));
    db.exec("UPDATE vez_ingest.progress SET finished = true WHERE test_id = $1",
            Params().integer(testId_));
    db.exec("COMMIT");
    finished_ = true;
    // A part the CLK file has lines for and the directory has not.
    if (const auto clk = analysis::readClkCycles(files.clkPath)) {
        std::set<long long> present;
        for (const auto& part : files.parts) present.insert(part.cycle);
        for (const long long cycle : clk->saved) {
            if (!present.count(cycle)) {
                log_(partPath(cycle) + ": missing; the CLK file has lines of cycle " +
                     std::to_string(cycle));
            }
        }
    }
}

}  // namespace vez::lab
