// A result file that cannot be written for a while: the analyzer keeps the points it was
// not told were stored, and recording catches up by itself once writing works again.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "operator_run.h"
#include "recording/result_files.h"
#include "scratch_dir.h"

namespace vez {
namespace {

namespace fs = std::filesystem;

TEST(WriteFailure, AFullDiskFor30DeviceSecondsLosesNoPoint) {
    const testing::ScratchDir scratch;
    const fs::path& dir = scratch.path();
    test::SimBench bench(test::recordingBenchConfig(), sim::defaultCell(sim::Chemistry::Supercap));
    Station& s = bench.station;
    const int c = 0;
    ASSERT_NO_FATAL_FAILURE(test::startSupercapTest(bench, c, "3", (dir / "cap.txt").string()));
    TestProgram& p = s.programSet.programs[c];
    ASSERT_TRUE(bench.advanceUntil([&] { return s.recording[c].pointsWritten > 200; }, 60'000));

    // The running part now leads to a device that takes nothing: a full disk.
    const fs::path part = p.rawFileName;
    const fs::path kept = dir / "kept.txt";
    fs::rename(part, kept);
    fs::create_symlink("/dev/full", part);
    closeAllResultFiles(s);
    const long before = s.recording[c].pointsWritten;
    bench.advance(1500);  // 30 s of device time
    EXPECT_EQ(s.recording[c].pointsWritten, before) << "nothing counts as written";
    EXPECT_GT(s.device.recordsWaiting, 100u) << "the analyzer holds the points";
    EXPECT_FALSE(s.views.writingBlockedSince.empty()) << "the window's caption says so";
    ASSERT_EQ(s.messages.size(), 1u);
    EXPECT_EQ(s.messages.take().text,
              "  Не удалось добавить результаты измерений в файл первичных данных для канала №1!");

    fs::remove(part);
    fs::rename(kept, part);
    ASSERT_NO_FATAL_FAILURE(test::finishTest(bench, c));
    test::expectResultFilesMatchTruth(bench, dir, "cap", c);
    // Said once each: writing resumed, and what the analyzer held meanwhile is written.
    ASSERT_EQ(s.messages.size(), 2u);
    EXPECT_THAT(s.messages.take().text,
                ::testing::StartsWith("  Запись результатов возобновлена (была остановлена с "));
    EXPECT_EQ(s.messages.take().text,
              "  Результаты, накопленные в Анализаторе за время остановки записи, записаны.");
}

}  // namespace
}  // namespace vez
