// The ingester's hand-off of remote requests against a real PostgreSQL, in one process: queued
// rows for its workstation into the inbox and noted delivered, outcomes from the workstation's
// journal noted once with their audit row, nothing for another workstation, and an inbox that
// cannot be written said once and tried again.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "control/request_file.h"
#include "control/request_journal.h"
#include "file_text.h"
#include "lab_fixture.h"

namespace vez::testing {
namespace {

namespace fs = std::filesystem;

class RequestHandoffDb : public LabTest {
protected:
    long long queue(const std::string& workstation, const std::string& action,
                    const std::string& object = "cell 1") {
        return std::stoll(
            pg->exec("lab",
                     "INSERT INTO vez_control.requests (workstation, channel, action, object_name, "
                     "result_file, requested_by, requested_from) VALUES ('" +
                         workstation + "', 1, '" + action + "', '" + object +
                         "', 'cell.txt', 'ivanova', '127.0.0.1') RETURNING request_id"));
    }
    std::string row(long long id) const {
        return pg->exec("lab",
                        "SELECT state, coalesce(reason, '-') FROM vez_control.requests WHERE "
                        "request_id = " +
                            std::to_string(id));
    }
    long long audits(const std::string& like) const {
        return pg->count("SELECT count(*) FROM vez.audit WHERE actor = 'workstation' AND " + like);
    }
    void passes(int n) {
        for (int k = 0; k < n; ++k) ws->pass(*db, budget);
    }
};

TEST_F(RequestHandoffDb, RequestsGoToTheInboxAndOutcomesComeBackOnce) {
    const std::string name = workstationName(dir_.string());
    const long long stop = queue(name, "stop");
    const long long tab = queue(name, "start", "two\tparts");
    const long long elsewhere = queue("other-pc:/srv/vez", "stop");
    // Something in the way of the inbox: said once, the request left queued and tried again.
    std::ofstream(dir_ / control::kInboxDirName) << "not a folder";
    passes(3);
    EXPECT_EQ(occurrences(logText(), "cannot be written"), 1) << logText();
    EXPECT_EQ(row(stop), "queued\t-\n");
    // What the inbox's format cannot carry is refused at once, with its audit row.
    EXPECT_EQ(row(tab), "refused\tthe request's texts hold a tab or a line end\n");
    EXPECT_EQ(audits("action = 'request_refused' AND detail LIKE 'request " + std::to_string(tab) +
                     ":%'"),
              1);

    fs::remove(dir_ / control::kInboxDirName);
    passes(1);
    EXPECT_EQ(row(stop), "delivered\t-\n");
    EXPECT_TRUE(fs::exists(control::requestPath(dir_.string(), stop)));
    EXPECT_FALSE(fs::exists(control::requestPath(dir_.string(), elsewhere)));

    ASSERT_TRUE(control::appendJournal(
        dir_.string(), {stop, control::JournalStep::Done, "stopped channel 1"}, false));
    passes(3);
    restartIngester();
    passes(2);
    EXPECT_EQ(row(stop), "done\t-\n");
    EXPECT_EQ(audits("action = 'request_done' AND detail = 'request " + std::to_string(stop) +
                     ": stopped channel 1'"),
              1);
    EXPECT_EQ(audits("true"), 2);
    EXPECT_EQ(row(elsewhere), "queued\t-\n");
}

}  // namespace
}  // namespace vez::testing
