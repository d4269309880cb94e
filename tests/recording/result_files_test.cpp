#include "recording/result_files.h"

#include <gmock/gmock.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

#include "comma_locale.h"
#include "core/text_file.h"
#include "recording_fixture.h"

namespace vez::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::StartsWith;

const char* const kResumed = "  Запись результатов возобновлена (была остановлена с ";

class ResultFilesTest : public RecordingTest {
protected:
    // Compares with the golden file; VEZ_UPDATE_GOLDEN=1 rewrites it from this run.
    void expectGolden(const std::string& written, const std::string& golden) {
        const std::string goldenPath =
            std::string(VEZ_SOURCE_DIR) + "/tests/recording/golden/" + golden;
        if (std::getenv("VEZ_UPDATE_GOLDEN")) {
            std::ofstream(goldenPath, std::ios::binary) << fileBytes(written);
        }
        std::ifstream in(goldenPath, std::ios::binary);
        const std::string expected{std::istreambuf_iterator<char>(in),
                                   std::istreambuf_iterator<char>()};
        ASSERT_FALSE(expected.empty()) << goldenPath;
        EXPECT_EQ(fileBytes(written), expected) << golden;
    }
};

// The golden files are what the C locale writes; a locale with a decimal comma, as the
// Qt application may run under, must not change a byte.
class GoldenFilesTest : public ResultFilesTest, public ::testing::WithParamInterface<bool> {};

TEST_P(GoldenFilesTest, FirstLinesOfRawPartAndClkFileMatchTheGoldenFiles) {
    std::optional<CommaLocale> locale;
    if (GetParam() && !locale.emplace().active()) GTEST_SKIP() << "no locale with a decimal comma";
    program(1).master = false;
    program().timeFormat = 4;
    program().uMinText = "";
    setStep(3, 1, " 4 Заряд CC 1А до 4.2В или 10ч. ESR: Не измер.");
    setStep(46, 8, "47 Релаксация в течение 1ч.");
    chooseAndStart();
    feed(1, 3, 10, 0, 3.6, 1.0);
    feed(1, 3, 10, 1800, 3.9, 1.0);
    feed(1, 3, 10, 3600, 4.1, 0.9, 0.021);
    feed(1, 4, 11, 0, 4.0, -1.0, 0.02);
    feed(1, 4, 11, 307.25, 3.5, -1.0, 0.02);
    feed(2, 3, 10, 0, 3.4, 1.0);
    expectGolden("cell-00000001.txt", "raw_part.txt");
    expectGolden("cell-CLK.txt", "clk_file.txt");
}

INSTANTIATE_TEST_SUITE_P(Locales, GoldenFilesTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "CommaLocale" : "CLocale"; });

TEST_F(ResultFilesTest, LinesAreOnDiskAfterTheStartAndAfterEveryRecordFrame) {
    // The files stay open: what they hold is what the system has been handed.
    const auto expectOnDisk = [&](const std::string& name, const LineList& view) {
        EXPECT_EQ(fileBytes(name), encodeTextLines(view)) << name;
    };
    chooseAndStart();
    expectOnDisk("cell-00000001.txt", rawView());
    expectOnDisk("cell-CLK.txt", clkView());

    feedFrame({MeasuredPoint{0, 1, 0, 11, 1, 3.9, -1.0, 0.0},
               MeasuredPoint{0, 1, 0, 11, 2, 3.8, -1.0, 0.0},
               MeasuredPoint{0, 1, 1, 23, 1, 3.85, 0.0, 0.0}});
    EXPECT_EQ(clkView().size(), 12u);  // the header, a separator and the first step line
    expectOnDisk("cell-00000001.txt", rawView());
    expectOnDisk("cell-CLK.txt", clkView());

    // A frame that ends a cycle: the first part is complete, the second begun.
    feedFrame({MeasuredPoint{0, 1, 1, 23, 2, 3.86, 0.0, 0.0},
               MeasuredPoint{0, 2, 0, 11, 1, 3.9, -1.0, 0.0}});
    expectOnDisk("cell-00000001.txt", rawView(16));
    expectOnDisk("cell-00000002.txt", rawView());
    expectOnDisk("cell-CLK.txt", clkView());
    EXPECT_THAT(messages(), IsEmpty());
}

TEST_F(ResultFilesTest, HeadersThatCannotBeCreatedAreReportedOnceAndStillShown) {
    showProgram(station, 0);
    chooseResultFile(station, path("missing/cell.txt"));
    startTest(station, "01.02.2024 10:00:00");
    EXPECT_THAT(messages(),
                ElementsAre("  Файл CLK-результатов измерений подготовить не удалось!",
                            "  Файл RAW-результатов измерений подготовить не удалось!"));
    EXPECT_EQ(rawView().size(), 9u);
    EXPECT_EQ(clkView().size(), 10u);
    feed(1, 0, 11, 1, 3.9, -1.0);
    feed(1, 1, 23, 1, 3.9, 0.0);
    feed(2, 0, 11, 1, 3.9, -1.0);
    EXPECT_THAT(messages(), IsEmpty());
}

TEST_F(ResultFilesTest, RawLineFailuresAreReportedOnceUntilTheFileWorksAgain) {
    chooseAndStart();
    messages();
    // Two lines in one frame: the failure shows once, at the frame's end at the latest.
    const auto writeTo = [&](const std::string& name, double time) {
        closeResultFiles(station, 0);
        program().rawFileName = name;
        feedFrame({MeasuredPoint{0, 1, 0, 11, time, 3.9, -1.0, 0.0},
                   MeasuredPoint{0, 1, 0, 11, time + 0.5, 3.9, -1.0, 0.0}});
        return messages();
    };
    const std::string writeFailure =
        "  Не удалось добавить результаты измерений в файл первичных данных для канала №1!";
    const std::string openFailure = "  Файл первичных данных для канала №1 открыть не удалось!";
    EXPECT_THAT(writeTo("/dev/full", 1), ElementsAre(writeFailure));
    EXPECT_THAT(writeTo("/dev/full", 2), IsEmpty());
    EXPECT_THAT(writeTo(path("missing/x.txt"), 3), IsEmpty());
    // Writing works again: a new file takes the part's whole view, its header first.
    EXPECT_THAT(writeTo(path("ok.txt"), 4), ElementsAre(StartsWith(kResumed)));
    EXPECT_EQ(fileBytes("ok.txt"), encodeTextLines(rawView()));
    EXPECT_THAT(rawView().back(), StartsWith("      1  1DCC 4.500000"));
    EXPECT_THAT(writeTo(path("missing/x.txt"), 5), ElementsAre(openFailure));
    EXPECT_THAT(writeTo("/dev/full", 6), IsEmpty());
}

TEST_F(ResultFilesTest, ClkStepAndCycleLineFailuresHaveTheirOwnMessages) {
    chooseAndStart();
    feed(1, 0, 11, 1, 3.9, -1.0);
    feed(1, 1, 23, 1, 3.9, 0.0);
    messages();
    closeResultFiles(station, 0);
    program().clkFileName = "/dev/full";
    feed(1, 0, 11, 2, 3.9, -1.0);  // a second step line in the cycle
    EXPECT_THAT(messages(), ElementsAre("  Не удалось добавить данные в файл пошаговых результатов "
                                        "измерений для канала №1!"));
    // The point was not acknowledged: the analyzer sends it again, and its line goes now.
    program().clkFileName = path("cell-CLK.txt");
    feed(1, 0, 11, 2, 3.9, -1.0);
    EXPECT_THAT(messages(), ElementsAre(StartsWith(kResumed)));
    feed(1, 1, 23, 2, 3.9, 0.0);
    closeResultFiles(station, 0);
    program().clkFileName = "/dev/full";
    program().cycleFileMode = 1;
    feed(2, 0, 11, 1, 3.9, -1.0);  // the cycle line
    EXPECT_THAT(messages(), ElementsAre("  Не удалось добавить данные в файл CLK-результатов "
                                        "измерений для канала №1!"));
}

// A frame that begins two cycles and whose CLK line cannot be written is undone whole:
// state, both raw views, the CLK view, the parts it created and the acknowledgement.
TEST_F(ResultFilesTest, AFrameWhoseLinesCannotBeWrittenIsUndoneAndNotAcknowledged) {
    program().cycleFileMode = 1;
    chooseAndStart();
    feed(1, 0, 11, 1, 3.9, -1.0);
    feed(1, 0, 11, 2, 3.8, -1.0);
    messages();
    station.device.ackFrameNumber = 7;
    station.device.decodingFrameNumber = 8;
    const std::string part = program().rawFileName;
    const std::string partBytes = fileBytes("cell-00000001.txt");
    const LineList raw = rawView(0), clk = clkView(0);
    const RecordingValues values = station.recording[0];

    closeResultFiles(station, 0);
    const std::string clkName = program().clkFileName;
    program().clkFileName = "/dev/full";
    feedFrame(
        {MeasuredPoint{0, 2, 0, 11, 1, 3.7, -1.0, 0}, MeasuredPoint{0, 3, 0, 11, 1, 3.6, -1.0, 0}});
    EXPECT_THAT(messages(), ElementsAre("  Не удалось добавить данные в файл CLK-результатов "
                                        "измерений для канала №1!"));
    EXPECT_EQ(station.device.ackFrameNumber, 7);
    EXPECT_EQ(program().rawFileName, part);
    EXPECT_EQ(rawView(0), raw);
    EXPECT_EQ(clkView(0), clk);
    EXPECT_EQ(station.recording[0].recentIndex, values.recentIndex);
    EXPECT_EQ(station.recording[0].stepCharge, values.stepCharge);
    EXPECT_EQ(fileBytes("cell-00000001.txt"), partBytes);
    EXPECT_FALSE(std::filesystem::exists(path("cell-00000002.txt")));
    EXPECT_FALSE(std::filesystem::exists(path("cell-00000003.txt")));

    program().clkFileName = clkName;  // sent again, the frame goes through
    feedFrame(
        {MeasuredPoint{0, 2, 0, 11, 1, 3.7, -1.0, 0}, MeasuredPoint{0, 3, 0, 11, 1, 3.6, -1.0, 0}});
    EXPECT_EQ(station.device.ackFrameNumber, 8);
    EXPECT_TRUE(std::filesystem::exists(path("cell-00000003.txt")));
    EXPECT_EQ(rawView(16).back().substr(0, 7), "      2");
}

// The result directory goes out of reach (a plain file in its place) while the running part
// is open: a frame's lines reach the open part, but the next cycle's part cannot be created.
// The undo cannot cut the open part by name then; the cut is owed, frames are refused until it
// is made, and once the directory is back every line is there exactly once.
TEST_F(ResultFilesTest, AFrameUndoneWhileTheDirectoryIsOutOfReachIsCutOnceItIsBack) {
    chooseAndStart();
    feed(1, 0, 11, 1, 3.9, -1.0);
    messages();
    station.device.ackFrameNumber = 7;
    station.device.decodingFrameNumber = 8;
    const std::string partBytes = fileBytes("cell-00000001.txt");
    const std::filesystem::path away = dir_.string() + ".away";
    std::filesystem::rename(dir_, away);
    std::ofstream(dir_) << "not a directory\n";
    const std::vector<MeasuredPoint> frame = {MeasuredPoint{0, 1, 0, 11, 2, 3.8, -1.0, 0},
                                              MeasuredPoint{0, 2, 0, 11, 1, 3.7, -1.0, 0}};
    feedFrame(frame);
    EXPECT_EQ(station.device.ackFrameNumber, 7);
    EXPECT_EQ(station.views.pendingCuts.size(), 2u);  // the part and the CLK file
    feedFrame(frame);  // refused while the cut is owed
    EXPECT_EQ(station.device.ackFrameNumber, 7);
    messages();

    std::filesystem::remove(dir_);
    std::filesystem::rename(away, dir_);
    feedFrame(frame);
    EXPECT_EQ(station.device.ackFrameNumber, 8);
    EXPECT_TRUE(station.views.pendingCuts.empty());
    const std::string part = fileBytes("cell-00000001.txt");
    ASSERT_EQ(part.substr(0, partBytes.size()), partBytes);
    const std::string added = part.substr(partBytes.size());
    EXPECT_EQ(added.find("      1  1DCC"), 0u) << added;
    EXPECT_EQ(added.find("      1  1DCC", 1), std::string::npos) << "the line is there twice";
    EXPECT_TRUE(exists("cell-00000002.txt"));
    const std::string clk = fileBytes("cell-CLK.txt");
    EXPECT_NE(clk.find("  GNRL"), std::string::npos);
    EXPECT_EQ(clk.find("  GNRL", clk.find("  GNRL") + 1), std::string::npos);
}

}  // namespace
}  // namespace vez::testing
