// The lab library's pieces that need no server: the --db value, test headers, CLK rows, reading
// files on from a position.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "core/cp1251.h"
#include "core/station.h"
#include "lab/clk_rows.h"
#include "lab/db_target.h"
#include "lab/db_text.h"
#include "lab/file_lines.h"
#include "lab/test_header.h"
#include "recording/raw_columns.h"
#include "recording/result_headers.h"
#include "scratch_dir.h"

namespace vez::lab {
namespace {

TEST(DbTarget, APasswordInTheValueIsRefusedWithoutBeingRepeated) {
    struct Case {
        std::string target;
        bool usable;
        std::string says;
    };
    const std::vector<Case> cases = {
        {"postgresql://vez_ingest@db.lab:5432/lab", true, ""},
        {"postgresql://vez_ingest@db.lab/lab?sslmode=verify-full", true, ""},
        {"host=db.lab dbname=lab user=vez_ingest", true, ""},
        {"service=lab", true, ""},
        {"postgresql://vez_ingest:Sw0rdfish@db.lab/lab", false, "holds a password"},
        {"postgresql://vez_ingest@db.lab/lab?password=Sw0rdfish", false, "holds a password"},
        {"host=db.lab password=Sw0rdfish dbname=lab", false, "holds a password"},
        {"host=db.lab password=Sw0rdfish dbname", false, "neither"},
        {"postgresql://vez_ingest:Sw0rdfish@[db.lab/lab", false, "neither"},
        {"", false, "names no database"},
    };
    for (const Case& c : cases) {
        const auto problem = targetProblem(c.target);
        EXPECT_EQ(!problem.has_value(), c.usable) << c.target;
        if (!problem) continue;
        EXPECT_NE(problem->find(c.says), std::string::npos) << *problem;
        EXPECT_EQ(problem->find("Sw0rdfish"), std::string::npos) << *problem;
    }
}

// A damaged line may hold any bytes; a row the server refuses would stop everything after it.
TEST(DbText, OnlyWhatTheDatabaseTakes) {
    struct Case {
        std::string text;
        bool text_, mnemonic;
    };
    const std::vector<Case> cases = {
        {"DCC", true, true},
        {"???", true, true},
        {"dcc", true, false},
        {"DC", true, false},
        {"D\tC", true, false},
        {"Завершено пользователем", true, false},
        {"", true, false},
        {std::string("A\0B", 3), false, false},
        {"\xff\xfe", false, false},
        {"\xd0", false, false},              // a lead byte at the end
        {"\xc0\xaf", false, false},          // an overlong "/"
        {"\xed\xa0\x80", false, false},      // a surrogate
        {"\xf4\x90\x80\x80", false, false},  // beyond U+10FFFF
        {"\xf0\x9f\x94\x8b", true, false},   // a four-byte letter
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isDatabaseText(c.text), c.text_) << c.text;
        EXPECT_EQ(isMnemonic(c.text), c.mnemonic) << c.text;
    }
}

// Fields right-aligned in their widths, as the recorder writes its columns.
std::string columns(const std::vector<std::pair<std::string, std::size_t>>& fields) {
    std::string line;
    for (const auto& [text, width] : fields) line += std::string(width - text.size(), ' ') + text;
    return line;
}

// The header the recorder writes for channel 3 with channel 4 working with it.
Station headerStation() {
    Station s;
    s.device.deviceType = 21;
    s.analyzer.address = "10.0.0.7";
    for (auto& p : s.programSet.programs) p.master = true;
    s.programSet.programs[3].master = false;
    TestProgram& p = s.programSet.programs[2];
    p.objectName = "Li-ion 18650 №7";
    p.cyclesText = "100";
    s.deviceSteps[2][3].text = " 4 Заряд CC 1А до 4.2В";
    s.deviceSteps[2][4].text = " 5 Разряд CC 1А до 3В";
    return s;
}

std::string fileBytes(const std::vector<std::string>& lines) {
    std::string bytes;
    for (const std::string& l : lines) bytes += utf8ToCp1251(l) + "\r\n";
    return bytes;
}

TEST(TestHeader, SaysWhatTheRecordersHeadersSay) {
    ::setenv("TZ", "UTC", 1);
    const Station s = headerStation();
    const std::string clk = fileBytes(clkHeaderLines(s, 2, "01.02.2024 10:00:05"));
    const auto h = readTestHeader(clk, true);
    ASSERT_TRUE(h.has_value());
    EXPECT_EQ(h->model, "DUR-08");
    EXPECT_EQ(h->address, "10.0.0.7");
    EXPECT_EQ(h->channels, (std::vector<int>{3, 4}));
    EXPECT_EQ(h->objectName, "Li-ion 18650 №7");
    EXPECT_EQ(h->startedAt, "2024-02-01T10:00:05Z");
    EXPECT_NE(h->program.find(" 5 Разряд CC 1А до 3В"), std::string::npos) << h->program;
    EXPECT_EQ(h->program.find("Начало тестирования"), std::string::npos) << h->program;
    EXPECT_EQ(h->program.find("Объект"), std::string::npos) << h->program;

    // Another start of the same program is another test; the same header read again is not.
    const auto again = readTestHeader(clk, true);
    const auto later = readTestHeader(fileBytes(clkHeaderLines(s, 2, "01.02.2024 10:00:06")), true);
    EXPECT_EQ(again->birth, h->birth);
    EXPECT_NE(later->birth, h->birth);
}

TEST(TestHeader, ARawPartMakesATestOnlyWithItsFirstPointAndAnUnknownDeviceHasNoModel) {
    Station s = headerStation();
    s.device.deviceType = 0;
    const std::string header = fileBytes(rawHeaderLines(s, 2));
    EXPECT_FALSE(readTestHeader(header, false).has_value()) << "no point yet";
    EXPECT_FALSE(readTestHeader(header.substr(0, header.size() / 2), true).has_value());
    const std::string point = columns({{"1", 7},
                                       {"4", 3},
                                       {"CCC", 3},
                                       {"0.20", 9},
                                       {"3.6512", 7},
                                       {"1000.00", 8},
                                       {".01234", 7},
                                       {".055556", 9},
                                       {".203344", 9}}) +
                              "\r\n";
    const auto h = readTestHeader(header + "\r\n" + point, false);
    ASSERT_TRUE(h.has_value());
    EXPECT_EQ(h->model, "");
    EXPECT_EQ(h->address, "10.0.0.7");
    EXPECT_EQ(h->channels, (std::vector<int>{3, 4}));
    EXPECT_EQ(h->startedAt, "");
    const auto other = readTestHeader(header + point.substr(0, 20) + "9" + point.substr(21), false);
    ASSERT_TRUE(other.has_value());
    EXPECT_NE(other->birth, h->birth) << "a different first point is a different test";
}

TEST(LocalTime, ReadsTheRecordersDateAndTimeInThisZone) {
    ::setenv("TZ", "Europe/Moscow", 1);
    ::tzset();
    const auto t = localTime("01.02.2024 10:00:05");
    ASSERT_TRUE(t.has_value());
    EXPECT_EQ(utcText(*t), "2024-02-01T07:00:05Z");
    for (const char* bad : {"", "1.2.2024 10:00:05", "01.02.2024 10:00", "aa.bb.cccc dd:ee:ff"}) {
        EXPECT_FALSE(localTime(bad).has_value()) << bad;
    }
    ::setenv("TZ", "UTC", 1);
    ::tzset();
}

TEST(ClkRows, StepAndCycleLinesInSIUnitsAndAnythingElseRefused) {
    const std::string step = columns({{"1", 7},
                                      {"4", 3},
                                      {"CCC", 3},
                                      {"3600", 9},
                                      {"4.2000", 7},
                                      {"1000.00", 8},
                                      {".01234", 7},
                                      {"1000.0", 9},
                                      {"3800.0", 9},
                                      {".00000", 8},
                                      {".02000", 7},
                                      {".00000", 7}});
    const std::string cycle = columns({{"1", 7},
                                       {"GNRL", 6},
                                       {"7200", 9},
                                       {"3.0000", 7},
                                       {"-1000.0", 8},
                                       {".01234", 7},
                                       {"-1000.0", 9},
                                       {"-3600.0", 9},
                                       {".00000", 8},
                                       {".02000", 7},
                                       {".03000", 7},
                                       {"-.12345", 8},
                                       {"99.5", 6},
                                       {"94.7", 6}});
    ASSERT_EQ(step.size(), 84u);
    ASSERT_EQ(cycle.size(), 104u);
    struct Case {
        std::string line;
        bool reads;
        std::string fields;
    };
    const std::vector<Case> cases = {
        // The file's own digits, the point moved.
        {step, true,
         "1\t4\tCCC\t3600\t4.2000\t1.00000\t0.01234\t1.0000\t3.8000\t0.00000\t0.02000\t0.00000\t"
         "\\N\t\\N\t\\N"},
        {cycle, true,
         "1\t\\N\t\\N\t7200\t3.0000\t-1.0000\t0.01234\t-1.0000\t-3.6000\t0.00000\t0.02000\t"
         "0.03000\t-0.00012345\t0.995\t0.947"},
        {step.substr(0, 80), false, ""},          // cut short
        {step + " 1", false, ""},                 // a step line with a cycle line's tail
        {cycle.substr(0, 84), false, ""},         // a cycle line without its last figures
        {"     x1" + step.substr(7), false, ""},  // no cycle number
        {step.substr(0, 7) + " x" + step.substr(9), false, ""},           // no step number
        {step.substr(0, 44) + "  1.0.0  " + step.substr(53), false, ""},  // a figure that is none
        {step.substr(0, 10) +
             "C\xff"
             "C" +
             step.substr(13),
         false, ""},  // a mode that is none
    };
    for (const Case& c : cases) {
        std::string row = "keep\t";
        EXPECT_EQ(appendClkFields(row, c.line, 0), c.reads) << c.line;
        EXPECT_EQ(row, "keep\t" + c.fields) << c.line;
    }
    EXPECT_EQ(clkTimeFormat(clkColumnHeader(4)), 4);
    EXPECT_FALSE(clkTimeFormat(rawColumnHeader(0)).has_value());
}

class FileLines : public ::testing::Test {
protected:
    std::string write(const std::string& bytes) {
        std::ofstream(path_, std::ios::binary | std::ios::trunc) << bytes;
        return path_;
    }
    std::vector<std::string> read(FileMark& mark, long long limit, long long budget, bool unended) {
        std::vector<std::string> lines;
        FileReader(path_).readLines(mark, limit, budget, unended,
                                    [&](std::string_view l, long long n) {
                                        lines.push_back(std::to_string(n) + ":" + std::string(l));
                                    });
        return lines;
    }
    testing::ScratchDir scratch_;
    std::string path_ = scratch_.file("f.txt");
};

TEST_F(FileLines, WholeLinesUpToTheLimitAndOnFromWhereTheyStopped) {
    write("one\r\n\r\ntwo\r\nthree\r\nfou");
    FileMark mark{path_, 0, 0, {}};
    EXPECT_EQ(read(mark, 9, 1 << 20, false), (std::vector<std::string>{"1:one"}))
        << "the limit falls inside the third line";
    EXPECT_EQ(mark.position, 7);
    EXPECT_EQ(mark.line, 2);
    EXPECT_EQ(read(mark, -1, 1 << 20, false), (std::vector<std::string>{"3:two", "4:three"}));
    EXPECT_EQ(mark.position, 19) << "an unended line waits for its end";
    EXPECT_EQ(read(mark, -1, 1 << 20, true), (std::vector<std::string>{"5:fou"}))
        << "unless the file is finished";
    EXPECT_EQ(mark.head, "one\r\n\r\ntwo\r\nthree\r\nfou");
}

TEST_F(FileLines, AFileIsKnownAgainByItsFirstBytesAndItsLength) {
    std::string long_;
    for (int i = 0; i < 400; ++i) long_ += "line " + std::to_string(i) + "\r\n";
    write(long_);
    FileMark mark{path_, 0, 0, {}};
    read(mark, -1, 1 << 20, false);
    EXPECT_EQ(mark.head, long_.substr(0, kHeadBytes));
    EXPECT_EQ(FileReader(path_).check(mark), FileFound::Same);
    write(long_ + "more\r\n");
    EXPECT_EQ(FileReader(path_).check(mark), FileFound::Same) << "grown";
    write(long_.substr(0, long_.size() - 10));
    EXPECT_EQ(FileReader(path_).check(mark), FileFound::Cut);
    write("LINE" + long_.substr(4));
    EXPECT_EQ(FileReader(path_).check(mark), FileFound::Replaced);
    std::filesystem::remove(path_);
    EXPECT_EQ(FileReader(path_).check(mark), FileFound::Missing);
    EXPECT_EQ(unhexBytes(hexBytes(std::string("\0\xff\r\n a", 6))), std::string("\0\xff\r\n a", 6));
}

TEST_F(FileLines, ABudgetStopsAtALineEndAndTheNextReadGoesOn) {
    std::string text;
    for (int i = 0; i < 300000; ++i) text += "0123456789\n";  // 3.3 MB
    write(text);
    FileMark mark{path_, 0, 0, {}};
    long long lines = 0;
    FileReader file(path_);
    const auto count = [&](std::string_view l, long long) {
        EXPECT_EQ(l, "0123456789");
        ++lines;
    };
    const long long first = file.readLines(mark, -1, 1 << 20, false, count);
    EXPECT_GE(first, 1 << 20);
    EXPECT_LT(first, static_cast<long long>(text.size()));
    EXPECT_EQ(mark.position % 11, 0) << "a line end before the position";
    while (file.readLines(mark, -1, 1 << 20, false, count) > 0) {
    }
    EXPECT_EQ(lines, 300000);
    EXPECT_EQ(mark.line, 300000);
}

}  // namespace
}  // namespace vez::lab
