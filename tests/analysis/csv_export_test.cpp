// The CSV files of a test as analysis tools read them: the rows and their numbers byte for
// byte against golden files, under a locale that writes a decimal comma.

#include "analysis/csv_export.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "../comma_locale.h"
#include "analysis/csv_rows.h"
#include "analysis/csv_text.h"
#include "analysis_fixture.h"
#include "core/cp1251.h"

namespace vez::analysis {
namespace {

std::string bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

const std::string kGolden = std::string(VEZ_SOURCE_DIR) + "/tests/recording/golden/";
const std::string kCsvGolden = std::string(VEZ_SOURCE_DIR) + "/tests/analysis/golden/";

class CsvExportTest : public test::TempDirTest {};

// The golden files are a group's, of channels 1 and 2; `channel` names channel 1 alone.
void copyGolden(const std::string& from, const std::string& to, const std::string& channel) {
    std::string text = bytes(kGolden + from);
    const std::string group = utf8ToCp1251("  Каналы: 1, 2");
    text.replace(text.find(group), group.size(), utf8ToCp1251(channel));
    std::ofstream(to, std::ios::binary) << text;
}

// The recorder's own golden RAW part and CLK file as one test of one channel: SI units with
// the file's digits carried over, the running test time over the steps, the cycle figures.
TEST_F(CsvExportTest, TheRecordersGoldenFilesExportAsTheGoldenCsv) {
    copyGolden("raw_part.txt", path("g-00000001.txt"), "  Канал: 1");
    copyGolden("clk_file.txt", path("g-CLK.txt"), "  Канал: 1");
    const testing::CommaLocale comma;
    const ExportResult r = exportTestCsv(findTestFiles(path("g.txt")), path("out"), {});
    EXPECT_TRUE(r.problems.empty());
    EXPECT_TRUE(r.failed.empty());
    EXPECT_EQ(r.points, 5);
    EXPECT_EQ(r.cycles, 1);
    ASSERT_EQ(r.written.size(), 4u);
    EXPECT_EQ(r.written[0], path("out/g-points.csv"));
    EXPECT_EQ(bytes(r.written[0]), bytes(kCsvGolden + "g-points.csv"));
    EXPECT_EQ(bytes(r.written[1]), bytes(kCsvGolden + "g-cycles.csv"));
    const std::string dqdv =
        "cycle,step,direction,voltage_V,dqdv_Ah_per_V\r\n1,4,charge,3.605,1.666666667\r\n";
    EXPECT_EQ(bytes(r.written[2]).substr(0, dqdv.size()), dqdv);
}

// The same files as the group's of two channels that they are: the master holds half the
// object's current, so the object's charge and energy are twice the file's, its resistances
// half; the efficiencies and the voltages stay.
TEST_F(CsvExportTest, ParallelGroupGivesTheMastersShareForTheObject) {
    std::filesystem::copy_file(kGolden + "raw_part.txt", path("g-00000001.txt"));
    std::filesystem::copy_file(kGolden + "clk_file.txt", path("g-CLK.txt"));
    const testing::CommaLocale comma;
    const ExportResult r = exportTestCsv(findTestFiles(path("g.txt")), path("out"), {});
    ASSERT_EQ(r.written.size(), 4u);
    const std::string points = bytes(r.written[0]);
    EXPECT_NE(points.find("\r\n1,4,CCC,3600,3600,4.1,1.8,0.0105,1.95,7.545\r\n"), std::string::npos)
        << points;
    EXPECT_EQ(bytes(r.written[1]),
              std::string(csvHeader(CsvKind::Cycles)) +
                  "\r\n1,1.95,0.1706944,7.545,0.640104,0.08753559,0.084838171,1,3.75,0.010166667,,"
                  "0.026315,3907.25,5\r\n");
    const std::string dqdv =
        "cycle,step,direction,voltage_V,dqdv_Ah_per_V\r\n1,4,charge,3.605,3.333333333\r\n";
    EXPECT_EQ(bytes(r.written[2]).substr(0, dqdv.size()), dqdv);
}

// An export that cannot be completed leaves the files of an earlier one as they were, and no
// file half written under their names.
TEST_F(CsvExportTest, AFailedExportLeavesTheEarlierFilesWhole) {
    std::filesystem::copy_file(kGolden + "raw_part.txt", path("g-00000001.txt"));
    std::filesystem::copy_file(kGolden + "clk_file.txt", path("g-CLK.txt"));
    const ExportResult first = exportTestCsv(findTestFiles(path("g.txt")), path("out"), {});
    ASSERT_EQ(first.written.size(), 4u);
    std::vector<std::string> before;
    for (const std::string& f : first.written) before.push_back(bytes(f));
    // A directory where the cycles file's temporary file would go: that file cannot be made.
    std::filesystem::create_directory(path("out/g-cycles.csv.tmp"));
    std::filesystem::resize_file(path("g-00000001.txt"),
                                 std::filesystem::file_size(path("g-00000001.txt")) - 40);
    const ExportResult second = exportTestCsv(findTestFiles(path("g.txt")), path("out"), {});
    EXPECT_EQ(second.failed, path("out/g-cycles.csv"));
    EXPECT_EQ(bytes(first.written[1]), before[1]);
    for (const auto& entry : std::filesystem::directory_iterator(path("out"))) {
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(name.size() < 4 || name.substr(name.size() - 4) == ".csv" ||
                    entry.is_directory())
            << "left behind: " << name;
    }
}

TEST(CsvText, FileDecimalsMoveTheirPointDigitForDigit) {
    const struct {
        const char* text;
        int places;
        const char* csv;
    } cases[] = {
        {"975.0000", 3, "0.9750000"}, {"-.277778", 3, "-0.000277778"}, {"12", 3, "0.012"},
        {"12345678", 3, "12345.678"}, {"-1000.0", 3, "-1.0000"},       {".02100", 0, "0.02100"},
        {"3.6000", 0, "3.6000"},      {"0.5570", 0, "0.5570"},         {"1000.00", 3, "1.00000"},
    };
    for (const auto& c : cases) {
        std::string out;
        appendScaled(out, c.text, c.places);
        EXPECT_EQ(out, c.csv) << c.text;
    }
}

TEST(CsvText, FiguresDropTrailingZerosAndMissingOnesAreEmpty) {
    const testing::CommaLocale comma;
    const struct {
        std::optional<double> value;
        const char* csv;
    } cases[] = {{0.5, "0.5"},
                 {3907.25, "3907.25"},
                 {-1e-12, "0"},
                 {2.0 / 3, "0.666666667"},
                 {std::nullopt, ""}};
    for (const auto& c : cases) {
        std::string out;
        appendDecimal(out, c.value, 9);
        EXPECT_EQ(out, c.csv);
    }
}

}  // namespace
}  // namespace vez::analysis
