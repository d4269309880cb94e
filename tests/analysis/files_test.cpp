// Finding a test's files by any of their names, and reading on past parts that are missing
// or damaged while naming them.

#include <gtest/gtest.h>

#include <fstream>

#include "analysis/test_analysis.h"
#include "analysis/test_plan.h"
#include "core/cp1251.h"
#include "analysis_fixture.h"
#include "core/text_file.h"
#include "recorded_test.h"
#include "recording/raw_columns.h"

namespace vez::analysis {
namespace {

class FilesTest : public test::TempDirTest {
protected:
    void touch(const std::string& name) { std::ofstream(path(name)) << "x\r\n"; }
};

TEST_F(FilesTest, AnyOfATestsNamesFindsItsPartsInCycleOrderAndItsClkFile) {
    for (const char* name :
         {"cell-00000010.txt", "cell-00000000.txt", "cell-00000001.txt", "cell-CLK.txt",
          "cellx-00000002.txt", "cell-0000003.txt", "cell-00000004.csv", "cell-0000000a.txt"}) {
        touch(name);
    }
    for (const char* given : {"cell.txt", "cell-00000001.txt", "cell-CLK.txt"}) {
        SCOPED_TRACE(given);
        const TestFiles files = findTestFiles(path(given));
        EXPECT_EQ(files.name, path("cell"));
        EXPECT_EQ(files.clkPath, path("cell-CLK.txt"));
        ASSERT_EQ(files.parts.size(), 3u);
        const long long cycles[] = {0, 1, 10};
        for (std::size_t k = 0; k < 3; ++k) {
            EXPECT_EQ(files.parts[k].cycle, cycles[k]);
            EXPECT_EQ(files.parts[k].path, rawPartPath(path("cell"), cycles[k]));
        }
    }
    // A chosen name that looks like a part is still the test's own when it has parts.
    touch("cell-00000001-00000005.txt");
    EXPECT_EQ(findTestFiles(path("cell-00000001.txt")).parts.at(0).cycle, 5);
}

// Part 2 gone (the CLK file lists it), part 3 with a cut line and a line of another cycle,
// part 4 with its column header lost: named in file order, and every good point still read.
TEST_F(FilesTest, MissingAndDamagedPartsAreNamedAndTheRestIsRead) {
    test::SyntheticCell cell;
    cell.cycles = 4;
    cell.capacityAh = 0.01;
    const test::SyntheticTruth truth = test::recordSyntheticTest(dir_.string(), "cell", cell);
    std::filesystem::remove(path("cell-00000002.txt"));
    appendTextFile(path("cell-00000003.txt"),
                   {"      3  4RLX    2.000 3.5000",
                    "      1  4RLX    2.000 3.5000 .000000 .00000 .0000000 .0000000"});
    auto part4 = *readTextFile(path("cell-00000004.txt"));
    for (std::string& line : part4) {
        if (isColumnHeader(line)) line = "broken header";
    }
    writeTextFile(path("cell-00000004.txt"), part4);

    const TestAnalysis a = analyzeTest(findTestFiles(path("cell.txt")), {});
    ASSERT_EQ(a.problems.size(), 3u);
    EXPECT_EQ(a.problems[0].path, path("cell-00000002.txt"));
    EXPECT_EQ(a.problems[0].kind, FileProblem::Kind::Missing);
    EXPECT_EQ(a.problems[1].path, path("cell-00000003.txt"));
    EXPECT_EQ(a.problems[1].kind, FileProblem::Kind::BadLines);
    EXPECT_EQ(a.problems[1].lines, 2);
    EXPECT_EQ(a.problems[2].path, path("cell-00000004.txt"));
    EXPECT_EQ(a.problems[2].kind, FileProblem::Kind::NoColumnHeader);
    ASSERT_EQ(a.cycles.size(), 2u);
    EXPECT_EQ(a.cycles[0].cycle, 1);
    EXPECT_EQ(a.cycles[1].cycle, 3);
    EXPECT_NEAR(a.cycles[1].dischargeAh, truth.dischargeAh[2], 1e-6);
    EXPECT_NEAR(a.cycles[1].chargeAh, truth.chargeAh[2], 1e-6);
}

TEST_F(FilesTest, AnUnreadableClkFileIsNamedAndThePartsAreReadWithoutIt) {
    test::SyntheticCell cell;
    cell.cycles = 1;
    cell.capacityAh = 0.01;
    test::recordSyntheticTest(dir_.string(), "cell", cell);
    std::filesystem::remove(path("cell-CLK.txt"));
    std::filesystem::create_directory(path("cell-CLK.txt"));
    const TestAnalysis a = analyzeTest(findTestFiles(path("cell.txt")), {});
    ASSERT_EQ(a.problems.size(), 1u);
    EXPECT_EQ(a.problems[0].kind, FileProblem::Kind::Unreadable);
    EXPECT_EQ(a.cycles.size(), 1u);
}

// The group is named by the header's first line alone, and the cycles set by their own line;
// an object's name that looks like either changes nothing.
TEST_F(FilesTest, TheGroupAndTheCyclesComeFromTheirOwnHeaderLines) {
    EXPECT_EQ(headerChannels("Прибор: DUR-08  IP: 10.0.0.7  Каналы: 3, 4, 5"),
              (std::vector<int>{3, 4, 5}));
    EXPECT_EQ(headerChannels("Прибор: DUR-08  IP: 10.0.0.7  Канал: 8"), std::vector<int>{8});
    EXPECT_TRUE(headerChannels("Объект: элемент").empty());
    EXPECT_EQ(cyclesSet("Заданное количество циклов: 200."), 200);
    EXPECT_FALSE(cyclesSet("Заданное количество циклов: ."));
    EXPECT_FALSE(cyclesSet("Объект: Заданное количество циклов: 5."));

    std::ofstream(path("t-CLK.txt"), std::ios::binary)
        << utf8ToCp1251("Прибор: DUR-08  IP: 10.0.0.7  Каналы: 1, 2\r\n"
                        "Объект: ячейка  Каналы: 1, 2, 3, 4\r\n"
                        "Заданное количество циклов: 7.\r\n")
        << rawColumnHeader(0) << "\r\n";
    const TestPlan plan = readTestPlan(findTestFiles(path("t.txt")));
    EXPECT_EQ(plan.channels, 2);
    EXPECT_EQ(plan.cycles, 7);
}

}  // namespace
}  // namespace vez::analysis
