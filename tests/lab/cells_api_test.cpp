// The dashboard's cells and comparison: /api/cells, /api/cells/{ident}, /api/compare with the
// life figures of each test, and the BDF download of a test, against a database the tests fill.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <sstream>

#include "dashboard_fixture.h"

namespace vez::testing {
namespace {

using nlohmann::json;

class CellsApi : public DashboardTest {
protected:
    // A test of `cycles` cycles whose discharge falls `fade` of the first a cycle, from 2 Ah.
    long long fadingTest(const std::string& object, const std::string& started, int cycles,
                         double fade) {
        const long long id = std::stoll(
            pg->exec("lab",
                     "INSERT INTO vez.tests (test_key, workstation, analyzer, channels, "
                     "object_name, result_file, program, started_at) VALUES ('" +
                         object +
                         "', 'ws', "
                         "'DUR-08 127.0.0.1', '{1}', '" +
                         object + "', 'o.txt', '', '" + started + "') RETURNING test_id"));
        std::ostringstream sql;
        sql << "INSERT INTO vez.cycles (test_id, cycle, duration_s, end_voltage_v, end_current_a, "
               "esr_ohm, charge_ah, energy_wh, capacitance_f, esr_charge_ohm, esr_discharge_ohm, "
               "coulombic_efficiency, energy_efficiency) SELECT "
            << id << ", c, 60, 3, 0, 0.03 + 0.0001 * c, -2.0 * (1 - " << fade
            << " * (c - 1)), -7, 0, 0, 0, 0.99, 0.95 FROM generate_series(1, " << cycles << ") c";
        pg->exec("lab", sql.str());
        return id;
    }
};

TEST_F(CellsApi, CellsAndTheComparisonCarryEachTestsCyclesAndLife) {
    pg->exec("lab",
             "INSERT INTO vez.cells (ident, batch, chemistry, nominal_capacity_ah) VALUES "
             "('C-1', 'L7', 'li-ion', 2.0), ('Я-2', 'L7', 'li-ion', 2.0)");
    const long long late = fadingTest("C-1 second", "2024-03-09 10:00+00", 100, 0.001);
    const long long early = fadingTest("C-1", "2024-03-02 10:00+00", 50, 0.002);
    const long long other = fadingTest("Я-2 formation", "2024-03-03 10:00+00", 40, 0.0);
    serve();

    const json cells = get("/api/cells")["cells"];
    ASSERT_EQ(cells.size(), 2u) << cells.dump();
    EXPECT_EQ(cells[0]["ident"], "C-1");
    EXPECT_EQ(cells[0]["tests"], 2);
    EXPECT_EQ(cells[1]["tests"], 1);

    // A cell's page: its tests in the order they ran, each with its cycles and life figures.
    const json cell = get("/api/cells/C-1");
    EXPECT_EQ(cell["cell"]["batch"], "L7");
    ASSERT_EQ(cell["compare"].size(), 2u) << cell.dump();
    EXPECT_EQ(cell["compare"][0]["test_id"], early);
    EXPECT_EQ(cell["compare"][1]["test_id"], late);
    const json& second = cell["compare"][1];
    ASSERT_EQ(second["cycles"]["cycle"].size(), 100u);
    EXPECT_NEAR(second["cycles"]["retention"][99].get<double>(), 1 - 0.099, 1e-6);
    // 0.1 % a cycle: 90 % at cycle 101 and 80 % at 201, both still forecast.
    const json& life = second["life"];
    EXPECT_TRUE(life["to_80"]["forecast"].get<bool>()) << life.dump();
    EXPECT_NEAR(life["to_80"]["cycle"].get<double>(), 201, 10);
    EXPECT_NEAR(life["to_90"]["cycle"].get<double>(), 101, 5);
    EXPECT_NEAR(life["fade_per_100"].get<double>(), 0.1, 1e-3);
    EXPECT_NEAR(life["mean_coulombic_efficiency"].get<double>(), 0.99, 1e-9);
    // Equivalent full cycles: what went in and out over twice the first discharge.
    const double efc = second["cycles"]["efc"][0].get<double>();
    EXPECT_NEAR(efc, (2.0 / 0.99 + 2.0) / 2 / 2.0, 1e-4);
    // An identifier in Cyrillic, percent-encoded; one that is not there.
    EXPECT_EQ(get("/api/cells/%D0%AF-2")["compare"][0]["test_id"], other);
    get("/api/cells/none", 404);

    // The comparison keeps the order asked, leaves out what is not there and names the cell.
    const json compared = get("/api/compare?tests=" + std::to_string(other) + ",999999," +
                              std::to_string(early))["tests"];
    ASSERT_EQ(compared.size(), 2u);
    EXPECT_EQ(compared[0]["test_id"], other);
    EXPECT_EQ(compared[0]["cell"], "Я-2");
    EXPECT_TRUE(compared[0]["life"]["to_80"]["cycle"].is_null()) << compared[0]["life"].dump();
    EXPECT_EQ(compared[1]["cell"], "C-1");
    // A batch: its cells' tests, cell by cell, each cell's in the order they ran.
    const json batch = get("/api/compare?batch=L7")["tests"];
    ASSERT_EQ(batch.size(), 3u) << batch.dump();
    EXPECT_EQ(batch[0]["test_id"], early);
    EXPECT_EQ(batch[1]["test_id"], late);
    EXPECT_EQ(batch[2]["test_id"], other);
    EXPECT_TRUE(get("/api/compare?batch=L9")["tests"].empty());
    for (const std::string bad : {"", "abc", "1,,2", "-1"}) {
        EXPECT_TRUE(get("/api/compare?tests=" + bad, 400).contains("error")) << bad;
    }
    std::string many;
    for (int k = 1; k <= 101; ++k) many += (k > 1 ? "," : "") + std::to_string(k);
    get("/api/compare?tests=" + many, 400);
}

// The tests page's ticks, the compare page and a cell's page in Chromium
// (tests/web/cells.test.mjs).
TEST_F(CellsApi, TheComparisonAndTheCellPageInChromium) {
    pg->exec("lab", "INSERT INTO vez.cells (ident, batch) VALUES ('C-1', 'L7'), ('Я-2', 'L7')");
    const long long late = fadingTest("C-1 second", "2024-03-09 10:00+00", 100, 0.001);
    const long long early = fadingTest("C-1", "2024-03-02 10:00+00", 50, 0.002);
    const long long other = fadingTest("Я-2 formation", "2024-03-03 10:00+00", 40, 0.0);
    const long long fresh = fadingTest("Я-3", "2024-03-10 10:00+00", 0, 0.0);
    serve();
    const std::string out = path("browser.log");
    const std::string command =
        "cd '" + std::string(VEZ_SOURCE_DIR) + "' && VEZ_DASHBOARD_URL=" + server->url() +
        " VEZ_TESTS=" + std::to_string(early) + "," + std::to_string(late) + "," +
        std::to_string(other) + "," + std::to_string(fresh) +
        " node --test tests/web/cells.test.mjs >'" + out + "' 2>&1";
    const int status = std::system(command.c_str());
    std::ifstream log(out);
    EXPECT_EQ(status, 0) << std::string(std::istreambuf_iterator<char>(log), {});
}

// The BDF download of a recorded test: BDF's labels, a row a point, named by the cell and day.
TEST_F(CellsApi, TheBdfDownloadHasARowAPointUnderBdfsLabels) {
    const long long id = recordTest();
    serve();
    const auto r =
        http->Get(("/api/tests/" + std::to_string(id) + "/bdf?institution=Lab%201").c_str());
    ASSERT_TRUE(r);
    ASSERT_EQ(r->status, 200) << r->body;
    const std::string disposition = r->get_header_value("Content-Disposition");
    EXPECT_NE(disposition.find("filename=\"Lab-1__"), std::string::npos) << disposition;
    EXPECT_NE(disposition.find("_001.bdf.csv\""), std::string::npos) << disposition;
    std::istringstream body(r->body);
    std::string header;
    std::getline(body, header);
    EXPECT_EQ(header.rfind("Test Time / s,Voltage / V,Current / A,", 0), 0u) << header;
    EXPECT_NE(header.find("Internal Resistance / ohm"), std::string::npos);
    long long rows = 0;
    for (std::string line; std::getline(body, line);) ++rows;
    EXPECT_EQ(rows, pg->count("SELECT count(*) FROM vez.points"));
    get("/api/tests/999999/bdf", 404);
}

}  // namespace
}  // namespace vez::testing
