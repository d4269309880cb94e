// A Li-ion test of three cycles recorded from vez-sim at a point every 0.2 s with a noisy
// voltage, read back through the files: the cycle figures against the simulator's own
// integration, the dQ/dV peaks against its own points, and vezctl's CSV files and charts of
// the same test.

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "analysis/test_analysis.h"
#include "operator_run.h"
#include "scratch_dir.h"
#include "sim_li_ion.h"

namespace vez::analysis {
namespace {

namespace fs = std::filesystem;

constexpr int kCycles = 3;
constexpr bool kCharts = VEZCTL_CHARTS;

double peakVolts(const Curve& c) {
    return c.x.at(static_cast<std::size_t>(std::max_element(c.y.begin(), c.y.end()) - c.y.begin()));
}

int run(const std::string& command) {
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class LiIonTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = fs::temp_directory_path() / ("vez_analysis_e2e_" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        test::recordLiIonTest((dir_ / "li.txt").string(), kCycles, sim_);
    }
    static void TearDownTestSuite() { fs::remove_all(dir_); }

    std::string path(const std::string& name) const { return (dir_ / name).string(); }

    static inline fs::path dir_;
    static inline test::SimTest sim_;
};

TEST_F(LiIonTest, CycleFiguresAgreeWithTheSimulatorsIntegration) {
    const TestAnalysis a = analyzeTest(findTestFiles(path("li.txt")), {});
    EXPECT_TRUE(a.problems.empty());
    // The preparation is cycle 0; the final steps run under the cycle count + 1 and come apart.
    EXPECT_EQ(a.plan.cycles, kCycles);
    ASSERT_EQ(a.cycles.size(), kCycles + 1u);
    ASSERT_TRUE(a.finalSteps);
    EXPECT_EQ(a.finalSteps->cycle, kCycles + 1);
    std::vector<CycleFigures> all = a.cycles;
    all.push_back(*a.finalSteps);
    for (const CycleFigures& c : all) {
        SCOPED_TRACE(c.cycle);
        const test::CycleTruth& t = sim_.cycles.at(c.cycle);
        EXPECT_NEAR(c.chargeAh, t.chargeAh, t.chargeAh * 0.005);
        EXPECT_NEAR(c.dischargeAh, t.dischargeAh, t.dischargeAh * 0.005);
        EXPECT_NEAR(c.chargeWh, t.chargeWh, t.chargeWh * 0.005);
        EXPECT_NEAR(c.dischargeWh, t.dischargeWh, t.dischargeWh * 0.005);
        if (c.cycle == 0 || c.cycle > kCycles) continue;
        const double ce = t.dischargeAh / t.chargeAh, ee = t.dischargeWh / t.chargeWh;
        EXPECT_NEAR(c.coulombicEfficiency.value_or(0), ce, ce * 0.005);
        EXPECT_NEAR(c.energyEfficiency.value_or(0), ee, ee * 0.005);
        // The example measures ESR on its discharge.
        EXPECT_GT(c.esr.value_or(0), sim_.cell.seriesOhms);
    }
    // The last cycle keeps to its own charge and discharge: no efficiency above 100 %.
    EXPECT_LT(a.cycles[kCycles].coulombicEfficiency.value_or(2), 1.0);
}

// The files' dQ/dV peaks where the simulator's own points put them, in the same bin or the
// next (the files round the voltage to 0.1 mV), charge above discharge: the polarization of
// a 2C current puts them far apart and each on a plateau of its own, so only the cell's own
// points tell where they belong.
TEST_F(LiIonTest, DqDvPeaksWhereTheSimulatorsOwnPointsPutThem) {
    const TestAnalysis a = analyzeTest(findTestFiles(path("li.txt")), {});
    // The first charge and discharge step of each cycle; the example's final steps, a slower
    // discharge under a cycle number of their own, are left out.
    std::map<long long, std::array<const StepCurves*, kDirections>> first;
    for (const StepCurves& c : a.curves) {
        const StepCurves*& slot = first[c.cycle][static_cast<std::size_t>(c.direction)];
        if (!slot) slot = &c;
    }
    int compared = 0;
    for (const auto& [cycle, curves] : first) {
        if (cycle == 0 || cycle > kCycles) continue;  // the preparation charges from half full
        SCOPED_TRACE(cycle);
        ASSERT_TRUE(curves[0] && curves[1]);
        for (const StepCurves* c : curves) {
            const Curve& truth = sim_.dqdv.at({c->cycle, c->step});
            EXPECT_NEAR(peakVolts(c->dqdv), peakVolts(truth), kDefaultBinVolts * 1.01)
                << directionName(c->direction);
        }
        EXPECT_GT(peakVolts(curves[0]->dqdv), peakVolts(curves[1]->dqdv));
        ++compared;
    }
    EXPECT_EQ(compared, kCycles);
}

// vezctl export writes CSV that Python's csv module reads back whole; vezctl analyze prints
// the table and draws both charts.
TEST_F(LiIonTest, VezctlExportReadsBackInPythonAndAnalyzeDrawsItsCharts) {
    const std::string out = path("csv");
    ASSERT_EQ(run(std::string(VEZCTL_PATH) + " export --test " + path("li.txt") +
                  " --format csv --out " + out + " > " + path("export.txt")),
              0);
    if (std::string(PYTHON3_PATH).empty()) GTEST_SKIP() << "no python3 to read the CSV back";
    EXPECT_EQ(
        run(std::string(PYTHON3_PATH) + " " + VEZ_SOURCE_DIR + "/tests/analysis/read_csv.py " +
            out + " li " + std::to_string(sim_.points) + " " + std::to_string(kCycles + 1)),
        0);

    ASSERT_EQ(run(std::string(VEZCTL_PATH) + " analyze --test " + path("li-CLK.txt") + " --out " +
                  out + " > " + path("analyze.txt") + " 2>/dev/null"),
              0);
    std::ifstream table(path("analyze.txt"));
    std::string heading;
    std::getline(table, heading);
    EXPECT_EQ(heading.find("cycle"), 0u) << heading;
    // A build without the Qt programs draws no charts.
    if (!kCharts) return;
    for (const char* png : {"/li-cycles.png", "/li-dqdv.png"}) {
        std::ifstream in(out + png, std::ios::binary);
        char magic[4] = {};
        in.read(magic, 4);
        EXPECT_EQ(std::string(magic + 1, 3), "PNG") << png;
    }
}

// The BDF files, plain and gzip, read back with pandas: the labels and units BDF gives, the
// values of the points CSV, the capacities running on, the start in the metadata beside them;
// named as BDF names them, the second of the same cell and day numbered on.
TEST_F(LiIonTest, VezctlBdfExportReadsBackInPandasAsThePointsCsv) {
    const std::string out = path("bdf"), csv = path("csv-for-bdf");
    const std::string bdf = std::string(VEZCTL_PATH) + " export --test " + path("li.txt") +
                            " --format bdf --institution 'Lab One' --cell LI-7 --out " + out;
    ASSERT_EQ(run(bdf + " > " + path("bdf.txt")), 0);
    ASSERT_EQ(run(bdf + " --gzip > " + path("bdf-gz.txt")), 0);
    ASSERT_EQ(run(std::string(VEZCTL_PATH) + " export --test " + path("li.txt") + " --out " + csv +
                  " > /dev/null"),
              0);
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(out)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    ASSERT_EQ(names.size(), 4u);
    EXPECT_TRUE(names[0].rfind("Lab-One__LI-7__", 0) == 0) << names[0];
    EXPECT_NE(names[0].find("_001.bdf.csv"), std::string::npos) << names[0];
    EXPECT_NE(names[2].find("_002.bdf.csv.gz"), std::string::npos) << names[2];
    EXPECT_EQ(run(std::string(PANDAS_PYTHON3_PATH) + " " + VEZ_SOURCE_DIR +
                  "/tests/analysis/read_bdf.py " + out + " " + csv + " li"),
              0);
}

// vezctl analyze read 43.29 % retention at "cycle 3" of a 2-cycle test: the final steps, run
// under the cycle count + 1, are its own row, named so; a cycle asked for past the test is
// said to be so.
TEST_F(LiIonTest, VezctlAnalyzeFinalStepsCountedAsOneMoreCycle) {
    const std::string out = path("final");
    ASSERT_EQ(run(std::string(VEZCTL_PATH) + " analyze --test " + path("li.txt") + " --out " + out +
                  " --cycles 1," + std::to_string(kCycles + 1) + " > " + path("final.txt") +
                  " 2> " + path("final-err.txt")),
              0);
    std::ifstream table(path("final.txt"));
    std::vector<std::string> rows, life;
    // The table, then after an empty line the life figures, then the charts' paths.
    for (std::string line; std::getline(table, line) && !line.empty();) rows.push_back(line);
    for (std::string line; std::getline(table, line);) {
        if (line.rfind(out, 0) != 0) life.push_back(line);  // not a chart's path
    }
    ASSERT_EQ(rows.size(), 1 + kCycles + 1 + 1u);  // heading, cycles 0..N, the final steps
    ASSERT_EQ(life.size(), 7u);
    EXPECT_EQ(life[2].rfind("cycles to 80 %:", 0), 0u) << life[2];
    for (int k = 0; k <= kCycles; ++k) {
        EXPECT_EQ(rows[static_cast<std::size_t>(k + 1)].find_first_not_of(' '),
                  rows[static_cast<std::size_t>(k + 1)].find(std::to_string(k)));
    }
    EXPECT_EQ(rows.back().substr(rows.back().find_first_not_of(' '), 6), "final ") << rows.back();
    std::ifstream err(path("final-err.txt"));
    const std::string said(std::istreambuf_iterator<char>(err), {});
    EXPECT_NE(said.find("cycle " + std::to_string(kCycles + 1) + " is beyond the test's " +
                        std::to_string(kCycles) + " cycles"),
              std::string::npos)
        << said;
}

// The supercapacitor example's 1 A is the object's current, shared out among a group's
// channels. Recorded from vez-sim by channel 1 alone and by channels 1 to 4 in parallel, the
// same capacitor gives the same figures: the master's files hold a quarter of its charge and
// four times its resistance, and the analysis gives the object's. The group's showed a
// quarter of the capacity, and the simulator's master a sixteenth of the ESR its file's jumps
// showed.
TEST(ParallelGroup, GivesTheMastersShareForTheObject) {
    const testing::ScratchDir scratch;
    std::map<int, TestAnalysis> byGroup;
    for (const int group : {1, 4}) {
        SCOPED_TRACE(group);
        auto config = test::simConfig("127.0.0.2");
        config.speed = 2000;
        test::SimBench bench(config, sim::defaultCell(sim::Chemistry::Supercap));
        Station& s = bench.station;
        for (int k = 0; k < kChannels; ++k) {
            s.programSet.programs[static_cast<std::size_t>(k)].master = k == 0 || k >= group;
        }
        const std::string name = (scratch.path() / ("g" + std::to_string(group) + ".txt")).string();
        ASSERT_NO_FATAL_FAILURE(test::startSupercapTest(bench, 0, "3", name));
        ASSERT_NO_FATAL_FAILURE(test::finishTest(bench, 0));
        byGroup[group] = analyzeTest(findTestFiles(name), {});
        EXPECT_EQ(byGroup[group].plan.channels, group);
    }
    const TestAnalysis &alone = byGroup[1], &four = byGroup[4];
    ASSERT_EQ(alone.cycles.size(), 4u);  // the preparation and three cycles
    ASSERT_EQ(four.cycles.size(), alone.cycles.size());
    for (std::size_t k = 1; k < alone.cycles.size(); ++k) {
        SCOPED_TRACE(k);
        const CycleFigures &a = alone.cycles[k], &g = four.cycles[k];
        EXPECT_NEAR(g.dischargeAh, a.dischargeAh, a.dischargeAh * 0.02);
        EXPECT_NEAR(g.chargeWh, a.chargeWh, a.chargeWh * 0.02);
        ASSERT_TRUE(a.esr && g.esr && a.esrDischarge && g.esrDischarge);
        EXPECT_NEAR(*g.esr, *a.esr, *a.esr * 0.05);
        EXPECT_NEAR(*g.esrDischarge, *a.esrDischarge, *a.esrDischarge * 0.1);
    }
}

// Under a Russian locale vezctl analyze drew "97,5" and "0,5" on the axes, where the window and
// every file write ".": the same charts, byte for byte, whatever the locale.
TEST_F(LiIonTest, VezctlAnalyzeChartsDoNotFollowTheSystemLocale) {
    if (!kCharts) GTEST_SKIP() << "a build without the Qt programs draws no charts";
    if (!std::setlocale(LC_ALL, "ru_RU.UTF-8")) GTEST_SKIP() << "ru_RU.UTF-8 is not installed";
    std::setlocale(LC_ALL, "C");
    std::map<std::string, std::string> charts;  // by locale and name
    for (const std::string locale : {"C", "ru_RU.UTF-8"}) {
        const std::string out = path("charts-" + locale);
        ASSERT_EQ(
            run("LANG=" + locale + " LC_ALL=" + locale + " " + VEZCTL_PATH + " analyze --test " +
                path("li-CLK.txt") + " --out " + out + " >/dev/null 2>&1"),
            0);
        for (const char* png : {"/li-cycles.png", "/li-dqdv.png"}) {
            std::ifstream in(out + png, std::ios::binary);
            charts[locale + png] = std::string(std::istreambuf_iterator<char>(in), {});
            EXPECT_FALSE(charts[locale + png].empty()) << locale << png;
        }
    }
    EXPECT_TRUE(charts["C/li-cycles.png"] == charts["ru_RU.UTF-8/li-cycles.png"]);
    EXPECT_TRUE(charts["C/li-dqdv.png"] == charts["ru_RU.UTF-8/li-dqdv.png"]);
}

TEST(Vezctl, ATestWithoutRawPartsIsRefusedWithItsName) {
    const vez::testing::ScratchDir dir;
    const std::string err = dir.file("vezctl_export_err");
    for (const char* command : {"export", "analyze"}) {
        EXPECT_EQ(
            run(std::string(VEZCTL_PATH) + " " + command + " --test /nonexistent/x.txt 2>" + err),
            2);
        std::ifstream in(err);
        std::string message;
        std::getline(in, message);
        EXPECT_EQ(message,
                  std::string("vezctl ") + command +
                      ": no RAW part of /nonexistent/x.txt found (/nonexistent/x-NNNNNNNN.txt)");
    }
}

}  // namespace
}  // namespace vez::analysis
