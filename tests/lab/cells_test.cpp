// The cell registry as the lab uses it through vezctl: an import file with every kind of field,
// tests that are a cell's by their object's name (and one that only looks so), a link by hand
// over the name, and tests of unknown cells left alone.
#include <gtest/gtest.h>

#include <fstream>

#include "lab_fixture.h"
#include "vezctl_run.h"

namespace vez::testing {
namespace {

class Cells : public LabTest {
protected:
    // A test row as the ingester makes it, with only what the registry reads.
    long long addTest(const std::string& object, const std::string& started) {
        return std::stoll(pg->exec(
            "lab",
            "INSERT INTO vez.tests (test_key, workstation, analyzer, channels, object_name, "
            "result_file, program, started_at) VALUES ('" +
                object + started + "', 'ws', 'DUR-08 127.0.0.1', '{1}', '" + object +
                "', 'r.txt', '', '" + started + "') RETURNING test_id"));
    }
    CommandRun cells(const std::string& args) {
        return vezctl("cells " + args + " --db " + pg->url());
    }
    std::string owner(long long test) {
        return pg->exec("lab",
                        "SELECT ident FROM vez.cell_tests WHERE test_id = " + std::to_string(test));
    }
};

TEST_F(Cells, ImportedCellsOwnTheirTestsByNameAndALinkOverridesIt) {
    const std::string csv = path("cells.csv");
    // A byte order mark, columns in an order of their own, a quoted note with a comma, a quote
    // and a line end, Cyrillic, an empty field, CR LF.
    std::ofstream(csv, std::ios::binary)
        << "\xEF\xBB\xBF"
           "batch,ident,nominal_capacity_ah,chemistry,received_on,notes,family\r\n"
        << "L7,A-1,2.5,li-ion,2024-03-01,\"формовка, \"\"новая\"\"\nвторая строка\",NCR18650\r\n"
        << "L7,A-10,2.5,li-ion,2024-03-01,,NCR18650\r\n"
        << "L8,B 2,,nimh,,,\r\n";
    const CommandRun imported = cells("import " + csv);
    ASSERT_EQ(imported.status, 0) << imported.out;
    EXPECT_NE(imported.out.find("3 cells imported"), std::string::npos) << imported.out;
    EXPECT_EQ(pg->exec("lab", "SELECT notes FROM vez.cells WHERE ident = 'A-1'"),
              "формовка, \"новая\"\nвторая строка\n");
    EXPECT_EQ(pg->count("SELECT count(*) FROM vez.cell_families"), 1);

    const long long a1 = addTest("A-1", "2024-03-02 10:00+00");
    const long long a1b = addTest("A-1 after rest", "2024-03-09 10:00+00");
    const long long a10 = addTest("A-10 formation", "2024-03-03 10:00+00");
    const long long a1x = addTest("A-1x", "2024-03-04 10:00+00");
    const long long b2 = addTest("B 2 cycling", "2024-03-05 10:00+00");
    const long long other = addTest("unknown cell", "2024-03-06 10:00+00");
    EXPECT_EQ(owner(a1), "A-1\n");
    EXPECT_EQ(owner(a1b), "A-1\n");
    EXPECT_EQ(owner(a10), "A-10\n");  // not A-1's: the longer identifier that fits wins
    EXPECT_EQ(owner(a1x), "");        // no blank after the identifier
    EXPECT_EQ(owner(b2), "B 2\n");
    EXPECT_EQ(owner(other), "");

    // The link overrides the name; a link to what is not there changes nothing.
    const CommandRun linked = cells("link --test " + std::to_string(a1x) + " --cell A-10");
    ASSERT_EQ(linked.status, 0) << linked.out;
    EXPECT_EQ(owner(a1x), "A-10\n");
    ASSERT_EQ(cells("link --test " + std::to_string(a1b) + " --cell A-10").status, 0);
    EXPECT_EQ(owner(a1b), "A-10\n");
    EXPECT_EQ(cells("link --test 999999 --cell A-10").status, 1);
    const CommandRun noCell = cells("link --test " + std::to_string(other) + " --cell Z-9");
    EXPECT_EQ(noCell.status, 1);
    EXPECT_NE(noCell.out.find("no cell Z-9"), std::string::npos) << noCell.out;
    EXPECT_EQ(owner(other), "");

    // show: the fields and the tests in order of their start, the linked one marked.
    const CommandRun shown = cells("show --ident A-10");
    ASSERT_EQ(shown.status, 0) << shown.out;
    EXPECT_NE(shown.out.find("nominal_capacity_ah  2.500"), std::string::npos) << shown.out;
    EXPECT_NE(shown.out.find("3 tests"), std::string::npos) << shown.out;
    const auto at = [&](const std::string& s) { return shown.out.find(s); };
    EXPECT_LT(at("A-10 formation"), at("A-1x  (linked)"));
    EXPECT_LT(at("A-1x  (linked)"), at("A-1 after rest  (linked)"));

    // list, of a batch.
    const CommandRun listed = cells("list --batch L7");
    ASSERT_EQ(listed.status, 0) << listed.out;
    EXPECT_NE(listed.out.find("A-10"), std::string::npos);
    EXPECT_EQ(listed.out.find("B 2"), std::string::npos) << listed.out;

    // Importing again changes the cells of the file and adds none.
    std::ofstream(csv, std::ios::binary) << "ident,batch\nB 2,L9\n";
    ASSERT_EQ(cells("import " + csv).status, 0);
    EXPECT_EQ(pg->exec("lab", "SELECT batch FROM vez.cells WHERE ident = 'B 2'"), "L9\n");
    EXPECT_EQ(pg->count("SELECT count(*) FROM vez.cells"), 3);
}

// A file with a bad row changes nothing, and says which row; add refuses a cell already there.
TEST_F(Cells, ABadImportChangesNothingAndSaysWhere) {
    const std::string csv = path("bad.csv");
    struct Case {
        const char* text;
        const char* says;
    };
    for (const Case c : {Case{"ident,nominal_capacity_ah\nC-1,2.5\nC-2,2,5\n", "row 3: 3 fields"},
                         Case{"ident,nominal_capacity_ah\nC-1,2.5\nC-2,two\n",
                              "row 3: nominal_capacity_ah is no capacity: two"},
                         Case{"ident,received_on\nC-1,01.03.2024\n", "row 2: received_on"},
                         Case{"name\nC-1\n", "row 1: no column name"},
                         Case{"ident,notes\nC-1,\"open\n", "not closed"}}) {
        SCOPED_TRACE(c.text);
        std::ofstream(csv, std::ios::binary) << c.text;
        const CommandRun r = cells("import " + csv);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
        EXPECT_EQ(pg->count("SELECT count(*) FROM vez.cells"), 0);
    }
    ASSERT_EQ(cells("add --ident C-1 --capacity-ah 3.1 --received 2024-02-29").status, 0);
    const CommandRun again = cells("add --ident C-1");
    EXPECT_EQ(again.status, 1);
    EXPECT_EQ(pg->exec("lab", "SELECT nominal_capacity_ah, received_on FROM vez.cells"),
              "3.1\t2024-02-29\n");
}

}  // namespace
}  // namespace vez::testing
