// `vezctl ingest` as the operator runs it: the backfill of a finished test with damaged lines, a
// missing part and foreign files beside it; credentials only through libpq's own ways, never
// printed; the roles the README gives.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "core/text_file.h"
#include "lab_fixture.h"
#include "vezctl_run.h"

namespace vez::testing {
namespace {

namespace fs = std::filesystem;

std::string quoted(const std::string& s) { return "'" + s + "'"; }

class IngestCommand : public LabTest {
protected:
    // A finished test of four cycles, stopped by the operator.
    void recordFinishedTest() {
        chooseAndStart();
        for (std::uint32_t cycle = 1; cycle <= 4; ++cycle) feedCycle(cycle, 12);
        stopTest(station, 0, "01.02.2024 12:00:00");
        endTest();
    }
    std::vector<std::string> lines(const std::string& name) const {
        return readTextFile(path(name)).value_or(std::vector<std::string>{});
    }
    void writeLines(const std::string& name, const std::vector<std::string>& text) const {
        ASSERT_TRUE(writeTextFile(path(name), text));
    }
};

TEST_F(IngestCommand, ABackfillSkipsWhatIsDamagedSaysWhereAndIsOneTestHoweverOftenItRuns) {
    recordFinishedTest();
    // A figure that is no number, in the middle of cycle 2.
    std::vector<std::string> two = lines("cell-00000002.txt");
    const std::size_t bad = two.size() / 2;
    ASSERT_TRUE(readNumber(two[bad], kCurrentColumn).has_value()) << two[bad];
    two[bad].replace(kCurrentColumn.pos, kCurrentColumn.len, " 12x.500");
    writeLines("cell-00000002.txt", two);
    // A stray line among cycle 3's points.
    std::vector<std::string> three = lines("cell-00000003.txt");
    const std::size_t stray = three.size() / 2;
    three.insert(three.begin() + static_cast<long>(stray), "stray words");
    writeLines("cell-00000003.txt", three);
    // Cycle 4's part lost; foreign files beside the test, one named as a part would be.
    fs::remove(path("cell-00000004.txt"));
    writeLines("cell-00000099.txt", {"not a result file", "at all"});
    writeLines("other.txt", {"  Cycle  Step   Time,s"});
    writeLines("cell-notes.txt", {"      1  1CCC"});

    const CommandRun first = vezctl("ingest --db " + pg->url() + " --test " + path("cell-CLK.txt"));
    EXPECT_EQ(first.status, 0) << first.out;
    for (const std::string& said :
         {path("cell-00000002.txt") + ":" + std::to_string(bad + 1) + ": damaged line skipped",
          path("cell-00000003.txt") + ":" + std::to_string(stray + 1) + ": damaged line skipped",
          path("cell-00000004.txt") + ": missing; the CLK file has lines of cycle 4",
          path("cell-00000099.txt") + ": no column header: not a RAW part, left out"}) {
        EXPECT_NE(first.out.find(said), std::string::npos) << said << "\n" << first.out;
    }
    EXPECT_EQ(first.out.find("other.txt"), std::string::npos) << first.out;
    EXPECT_EQ(first.out.find("notes"), std::string::npos) << first.out;
    expectSame(*pg, testName());
    EXPECT_EQ(pg->exec("lab", "SELECT end_reason FROM vez.tests"), "operator\n");

    // Again, named by another of its files: the same test, nothing added.
    const long long points = pg->count("SELECT count(*) FROM vez.points");
    const CommandRun second =
        vezctl("ingest --db " + pg->url() + " --test " + path("cell-00000002.txt"));
    EXPECT_EQ(second.status, 0) << second.out;
    EXPECT_EQ(pg->count("SELECT count(*) FROM vez.tests"), 1);
    EXPECT_EQ(pg->count("SELECT count(*) FROM vez.points"), points);
    expectSame(*pg, testName());
}

// A test followed while it ran, then backfilled: the backfill finds it read.
TEST_F(IngestCommand, ATestFollowedWhileItRanAndBackfilledAfterIsOneTest) {
    chooseAndStart();
    feedCycle(1, 10);
    ingest();
    feedCycle(2, 10);
    endTest();
    const CommandRun r = vezctl("ingest --db " + pg->url() + " --test " + testName());
    EXPECT_EQ(r.status, 0) << r.out;
    ingest();
    EXPECT_EQ(pg->count("SELECT count(*) FROM vez.tests"), 1);
    expectSame(*pg, testName());
}

// A backfill of a test that still runs: read up to its checkpoint, not a line beyond, and left
// running for the dashboard and the ingester that follows it; after its end, read whole.
TEST_F(IngestCommand, ABackfillOfARunningTestDoesNotEndIt) {
    chooseAndStart();
    feedCycle(1, 10);
    feedCycle(2, 4);
    // A line the checkpoint does not commit: a frame under way.
    const std::vector<std::string> part = lines("cell-00000002.txt");
    std::ofstream(path("cell-00000002.txt"), std::ios::binary | std::ios::app)
        << part.back() << "\r\n";
    const CommandRun r = vezctl("ingest --db " + pg->url() + " --test " + testName());
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find(testName() + ": running"), std::string::npos) << r.out;
    EXPECT_EQ(pg->exec("lab", "SELECT ended_at IS NULL, end_reason IS NULL FROM vez.tests"),
              "t\tt\n");
    const TestTally t = compareTest(*pg, testName());
    EXPECT_TRUE(t.raw.missing == 1 && t.raw.extra == 0 && t.raw.doubled == 0) << describe(t.raw);

    // Once it has ended, the backfill reads the rest and ends it.
    restartWorkstation();
    feedCycle(3, 4);
    endTest();
    const CommandRun after = vezctl("ingest --db " + pg->url() + " --test " + testName());
    EXPECT_EQ(after.status, 0) << after.out;
    expectSame(*pg, testName());
    EXPECT_EQ(pg->exec("lab", "SELECT end_reason FROM vez.tests"), "ended\n");
}

TEST_F(IngestCommand, CredentialsComeOnlyFromLibpqsOwnPlacesAndAreNeverPrinted) {
    const std::string port = std::to_string(pg->port());
    const std::string secret = PgServer::kPassword;
    const std::string once = " --dir " + dir_.string() + " --once";
    struct Case {
        std::string what, db, env;
        int status;
        std::string says;
    };
    const fs::path wrong = dir_ / "wrong-pgpass";
    std::ofstream(wrong) << "127.0.0.1:" << port << ":*:postgres:Wr0ng-Guess\n";
    fs::permissions(wrong, fs::perms::owner_read | fs::perms::owner_write);
    const fs::path services = dir_ / "pg_service.conf";
    std::ofstream(services) << "[lab]\nhost=127.0.0.1\nport=" << port
                            << "\ndbname=lab\nuser=postgres\n";
    const std::vector<Case> cases = {
        {"the password from PGPASSFILE", pg->url(), "", 0, "connected to postgres@127.0.0.1"},
        {"a service file", "service=lab", "PGSERVICEFILE=" + services.string(), 0,
         "connected to postgres@127.0.0.1"},
        {"a password in the URL", "postgresql://postgres:" + secret + "@127.0.0.1:" + port + "/lab",
         "", 1, "holds a password"},
        {"a password in a keyword string",
         quoted("host=127.0.0.1 port=" + port + " dbname=lab password=" + secret), "", 1,
         "holds a password"},
        {"a wrong password", pg->url(), "PGPASSFILE=" + wrong.string(), 1,
         "password authentication failed"},
        {"sslmode", pg->url() + "?sslmode=require", "", 1, "SSL"},
    };
    for (const Case& c : cases) {
        const CommandRun r = vezctl("ingest --db " + c.db + once, c.env);
        EXPECT_EQ(r.status, c.status) << c.what << "\n" << r.out;
        EXPECT_NE(r.out.find(c.says), std::string::npos) << c.what << "\n" << r.out;
        EXPECT_EQ(r.out.find(secret), std::string::npos) << c.what << "\n" << r.out;
        EXPECT_EQ(r.out.find("Wr0ng-Guess"), std::string::npos) << c.what << "\n" << r.out;
    }
}

// The README's roles: the ingest role writes the lab's tables and nothing else, the reader only
// reads the public ones. Its SQL is run as it stands, on a server without the database yet.
TEST_F(IngestCommand, TheRolesOfTheReadmeIngestAndReadAndNoMore) {
    std::ifstream readme(std::string(VEZ_SOURCE_DIR) + "/README.md");
    const std::string text{std::istreambuf_iterator<char>(readme), {}};
    const std::regex block("```sql\\n(-- The lab's roles[^`]*)```");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(text, m, block)) << "README.md has no roles block";
    db.reset();
    pg->exec("postgres", "DROP DATABASE lab WITH (FORCE)");
    // As psql runs it: "\c" changes the database, a statement ends with ";".
    std::string database = "postgres", statement;
    std::istringstream sql(m[1].str());
    for (std::string line; std::getline(sql, line);) {
        if (line.rfind("\\c ", 0) == 0) {
            database = line.substr(3);
        } else if (!line.empty() && line.rfind("--", 0) != 0) {
            statement += line + "\n";
            if (line.back() == ';') {
                pg->exec(database, statement);
                statement.clear();
            }
        }
    }
    ASSERT_EQ(database, "lab");
    pg->exec("postgres", "ALTER ROLE vez_ingest PASSWORD 'ingest-pw'");
    pg->exec("postgres", "ALTER ROLE vez_reader PASSWORD 'reader-pw'");
    pg->exec("postgres", "ALTER ROLE vez_registry PASSWORD 'registry-pw'");
    std::ofstream(pg->passFile(), std::ios::app)
        << "127.0.0.1:" << pg->port() << ":*:vez_ingest:ingest-pw\n"
        << "127.0.0.1:" << pg->port() << ":*:vez_reader:reader-pw\n"
        << "127.0.0.1:" << pg->port() << ":*:vez_registry:registry-pw\n";

    chooseAndStart();
    feedCycle(1, 5);
    const CommandRun r = vezctl("ingest --db " + pg->url("lab", "vez_ingest") + " --dir " +
                                dir_.string() + " --once");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(pg->count("SELECT count(*) FROM vez.points"), 10);
    const auto as = [&](const std::string& role, const std::string& query) {
        const std::unique_ptr<PGconn, void (*)(PGconn*)> c(
            PQconnectdb(pg->url("lab", role).c_str()), PQfinish);
        const std::unique_ptr<PGresult, void (*)(PGresult*)> res(PQexec(c.get(), query.c_str()),
                                                                 PQclear);
        const auto status = PQresultStatus(res.get());
        return status == PGRES_TUPLES_OK || status == PGRES_COMMAND_OK;
    };
    EXPECT_TRUE(as("vez_reader", "SELECT count(*) FROM vez.points"));
    EXPECT_TRUE(as("vez_reader",
                   "SELECT * FROM vez.tests, vez.cycles, vez.channel_state, "
                   "vez.events LIMIT 1"));
    EXPECT_FALSE(as("vez_reader", "DELETE FROM vez.points"));
    EXPECT_FALSE(as("vez_reader", "SELECT * FROM vez_ingest.files"));
    EXPECT_FALSE(as("vez_reader", "CREATE TABLE vez.mine (x int)"));
    EXPECT_FALSE(as("vez_ingest", "CREATE TABLE public.mine (x int)"));
    EXPECT_FALSE(as("vez_ingest", "CREATE SCHEMA elsewhere"));
    EXPECT_TRUE(as("vez_ingest", "SELECT count(*) FROM vez_ingest.files"));
    // The registry's keeper writes the registry, links tests and reads them; nothing more.
    EXPECT_TRUE(as("vez_registry", "INSERT INTO vez.cells (ident) VALUES ('A-1')"));
    EXPECT_TRUE(as("vez_registry", "INSERT INTO vez.cell_families (family) VALUES ('F')"));
    EXPECT_TRUE(as("vez_registry", "UPDATE vez.cells SET family = 'F'"));
    EXPECT_TRUE(as("vez_registry", "INSERT INTO vez.test_cells (test_id, cell_id) SELECT "
                                   "test_id, (SELECT cell_id FROM vez.cells) FROM vez.tests"));
    EXPECT_TRUE(as("vez_registry", "SELECT * FROM vez.cell_tests"));
    EXPECT_FALSE(as("vez_registry", "UPDATE vez.tests SET object_name = 'A-1'"));
    EXPECT_FALSE(as("vez_registry", "DELETE FROM vez.points"));
    EXPECT_FALSE(as("vez_registry", "SELECT * FROM vez_ingest.files"));
    EXPECT_FALSE(as("vez_registry", "CREATE TABLE vez.mine (x int)"));
    EXPECT_TRUE(as("vez_reader", "SELECT * FROM vez.cells, vez.cell_tests"));
    EXPECT_FALSE(as("vez_reader", "INSERT INTO vez.cells (ident) VALUES ('B-1')"));
}

}  // namespace
}  // namespace vez::testing
