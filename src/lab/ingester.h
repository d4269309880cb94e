#pragma once
// `vezctl ingest`: the lab database kept up with workstations' directories, for good or once, and
// the backfill of one test. The database is a follower: recording never waits for it, and when
// it is away the ingester tries again (1 s, doubling up to 30 s) and catches up from the files.

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace vez::lab {

struct IngestOptions {
    std::string target;             // --db: URL or keyword string, without a password
    std::vector<std::string> dirs;  // workstations' working directories
    bool once = false;              // ingest what is committed now, then end
    std::chrono::milliseconds poll{200};
    std::chrono::seconds report{60};  // between the status lines
    long long budget = 8 << 20;       // bytes read per test and transaction
};

// Runs until `stop` says so (checked between passes) or, with `once`, until a pass finds
// everything committed read. Lines for the log go to `out`. The exit status: 0, or 1 when the
// database cannot be used (`once`) or the options cannot.
int runIngester(const IngestOptions& options, const std::function<bool()>& stop, std::FILE* out);

// Reads one finished test whole (`test`: NAME.txt, a part or the CLK file); a test read before is
// the same test and gets only what it lacks. A test that the checkpoint beside its files still
// names is read up to the checkpoint and left running. `workstation` names where it was recorded
// (empty: this host and the test's directory).
int backfillTest(const std::string& target, const std::string& test, const std::string& workstation,
                 std::FILE* out);

}  // namespace vez::lab
