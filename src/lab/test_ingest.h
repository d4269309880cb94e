#pragma once
// One test's files into the database: its RAW parts in cycle order and its CLK file, each read on
// from where the last committed transaction left it and only as far as may be read. Each step is
// one transaction holding the rows and, with them, how far every file is read and what the
// reading carries on from point to point: a step that does not commit leaves nothing, and the
// next reader (this one after a lost connection, or another process after a kill) goes on from
// the same place. A file found cut back below what was read of it, or written anew, has its rows
// taken out in the same transaction and is read again; so has a part read whole that grew after
// (each pass looks at parts read whole again, by a stat while one seems unchanged).

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "analysis/test_points.h"
#include "lab/file_lines.h"
#include "lab/pg.h"
#include "lab/test_header.h"

namespace vez::lab {

using Log = std::function<void(const std::string&)>;

// What of a test's files may be read now.
struct TestScope {
    // A running test: the RAW part its workstation's checkpoint names and the committed sizes of
    // it and of the CLK file (-1: not there yet). Parts before it are finished and read whole,
    // parts after it are not begun. Without it the test is finished: every file is read whole.
    std::optional<long long> currentPart;
    long long rawLimit = -1, clkLimit = -1;
};

struct StepResult {
    long long bytes = 0;    // bytes read and committed
    bool pending = false;   // more may be read within the scope now
    bool conflict = false;  // another reader had moved on: reloaded, nothing done
    bool replaced = false;  // the files hold another test now: nothing done
};

// The row of a new test, or the one its header belongs to; its partition and progress made.
long long registerTest(Pg& db, const TestHeader& header, const std::string& workstation,
                       const std::string& resultFile);

// The test's header, from the CLK file when the test has one (at most `clkLimit` bytes of it,
// -1 for all), else from its first RAW part with data.
std::optional<TestHeader> findTestHeader(const std::string& name, long long clkLimit);

class TestIngest {
public:
    // `name`: NAME.txt as chosen for the test, `header` what its files make of it.
    TestIngest(std::string name, long long testId, const TestHeader& header, Log log);

    // How far the test was read, from the database.
    void load(Pg& db);
    StepResult step(Pg& db, const TestScope& scope, long long budget);
    // A test read whole: its end time and reason from its files, once.
    void finish(Pg& db);
    bool finished() const { return finished_; }
    // Bytes that may be read but are not yet (within the last scope's limits).
    long long behind() const { return behind_; }
    // Files begun and not yet read whole.
    int openFiles() const { return static_cast<int>(parts_.size()) + (clk_ ? 1 : 0); }

private:
    struct Part {
        FileMark mark;
        std::optional<int> timeFormat;
        std::optional<analysis::PointCarry> startCarry;  // before its first point
        bool complete = false;
        bool dirty = false;
        bool reported = false;  // its missing column header was said
    };
    // A part read whole, and its modification time when it was last found unchanged (0: not
    // yet looked at since it was read or loaded).
    struct Whole {
        FileMark mark;
        std::optional<analysis::PointCarry> startCarry;
        long long modifiedNs = 0;
    };
    struct Clk {
        FileMark mark;
        std::optional<int> timeFormat;
        bool dirty = false;
    };

    std::string partPath(long long cycle) const;
    std::vector<long long> partsToRead(const TestScope& scope);
    void rollBackParts(Pg& db, long long cycle, const char* why);
    // A part read whole that is no longer what was read of it, and how it differs: a stat
    // each, the first bytes only when its size or time moved.
    std::optional<std::pair<long long, const char*>> changedWholePart();
    void rollBackClk(Pg& db, const char* why);
    void saveFiles(Pg& db);
    void damaged(const std::string& path, long long line);

    // Whether the files still hold this test, once one of them is not what was read of it.
    bool sameTest(long long clkLimit) const;
    // A part not begun that was last written before the test began: left over from an earlier
    // test under the same names, which had that cycle and this one has not (yet).
    bool olderThanTheTest(long long cycle);

    std::string name_, base_;
    long long testId_;
    std::string birth_;
    std::optional<std::time_t> started_;
    std::set<long long> staleSaid_;
    Log log_;
    long long version_ = 0;
    analysis::PointCarry carry_;
    bool finished_ = false;
    std::map<long long, Part> parts_;  // begun and not complete
    std::map<long long, Whole> completeParts_;
    long long nextWholeLook_ = 0;  // the part read whole that the next step looks at first
    long long highestBegun_ = -1;
    std::optional<Clk> clk_;
    long long behind_ = 0;
    std::map<std::string, int> damagedShown_;
};

}  // namespace vez::lab
