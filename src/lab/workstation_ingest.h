#pragma once
// One workstation's working directory into the database. Its events log is followed like a
// result file, its number of the last event committed with the rows; its live state is published
// whenever it changed. The tests to follow are the ones its checkpoint names (running: read up
// to the committed sizes) and the ones its events say were started; a test the checkpoint no
// longer names has ended, and is read whole, given its end and let go. The events are read
// before the checkpoint: a test is in the checkpoint before its start is an event, so a test
// learnt of from the log is never mistaken for an ended one.

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "lab/file_lines.h"
#include "lab/pg.h"
#include "lab/request_handoff.h"
#include "lab/test_ingest.h"

namespace vez::lab {

struct PassResult {
    long long bytes = 0;   // of result files and the events log, committed
    long long events = 0;  // events committed
    bool pending = false;  // more may be read now
};

// The tests the checkpoint in the working directory `dir` names as running, by NAME.txt with its
// directory, and how far each may be read now; nullopt when there is no checkpoint or it does not
// read.
std::optional<std::map<std::string, TestScope>> runningTests(const std::string& dir);

class WorkstationIngest {
public:
    WorkstationIngest(std::string dir, Log log);

    PassResult pass(Pg& db, long long budget);
    // After a database error: everything is loaded from the database again.
    void forget();

    int filesFollowed() const;
    long long behind() const;
    // Seconds from the checkpoint that committed the lines to their rows' commit, for the last
    // pass that committed rows of a running test.
    std::optional<double> lastLag() const { return lastLag_; }

private:
    struct Follow {
        std::unique_ptr<TestIngest> test;
        std::optional<long long> knownTestId;  // as the database had it
    };

    void load(Pg& db);
    long long readEvents(Pg& db, long long budget, PassResult& result);
    void publishState(Pg& db);
    void follow(Pg& db, const std::string& name);
    void stopFollowing(Pg& db, const std::string& name, Follow& f);
    // The test the files of `name` hold now; false while they hold none yet.
    bool attach(Pg& db, const std::string& name, Follow& f, long long clkLimit, bool running);

    std::string dir_;
    Log log_;
    std::string name_;
    bool loaded_ = false;
    FileMark events_;
    long long lastEvent_ = 0;
    std::string analyzer_;  // as the live state names it
    std::string stateText_;
    std::map<std::string, Follow> follows_;
    bool checkpointSaid_ = false;
    bool settingsSaid_ = false;
    std::optional<double> lastLag_;
    RequestHandoff requests_;
};

}  // namespace vez::lab
