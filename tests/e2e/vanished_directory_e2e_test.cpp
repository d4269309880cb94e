// The result directory removed or replaced while a test runs: lines written into files that
// no name leads to any more are lost, so such a frame is not acknowledged and the analyzer
// keeps its points. Once the directory is back, the files are written afresh from their
// views, headers first, and recording goes on: from the cycle under way at the removal every
// point is in the new files once, and the CLK file is whole.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "operator_run.h"
#include "scratch_dir.h"

namespace vez {
namespace {

namespace fs = std::filesystem;

struct Away {
    const char* name;
    std::int64_t ms;  // how long the directory is missing
    bool replaced;    // moved aside and a new one put in its place at once
};

void PrintTo(const Away& a, std::ostream* os) { *os << a.name; }

class VanishedDirectory : public ::testing::TestWithParam<Away> {};

TEST_P(VanishedDirectory, NothingAcknowledgedIsLostAndNoPartBeginsWithoutItsHeader) {
    const Away& away = GetParam();
    const testing::ScratchDir scratch;
    const fs::path dir = scratch.path() / "results";
    fs::create_directories(dir);
    test::SimBench bench(test::recordingBenchConfig(), sim::defaultCell(sim::Chemistry::Supercap));
    Station& s = bench.station;
    const int c = 0;
    ASSERT_NO_FATAL_FAILURE(test::startSupercapTest(bench, c, "4", (dir / "cap.txt").string()));
    ASSERT_TRUE(bench.advanceUntil([&] { return s.recording[c].lastCycle >= 2; }, 900'000));
    ASSERT_TRUE(bench.advanceUntil([&] { return s.recording[c].lastTime > 30; }, 900'000));
    const long cycle = s.recording[c].lastCycle;
    const long written = s.recording[c].pointsWritten;

    if (away.replaced) {
        fs::rename(dir, scratch.path() / "results.old");
        fs::create_directory(dir);
    } else {
        fs::remove_all(dir);
    }
    bench.advance(away.ms);
    if (!away.replaced) {
        EXPECT_LE(s.recording[c].pointsWritten, written + 33) << "at most the frame under way";
        EXPECT_FALSE(s.views.writingBlockedSince.empty());
        EXPECT_GT(s.device.recordsWaiting, 0u) << "the analyzer keeps the points";
        fs::create_directory(dir);
    }
    ASSERT_NO_FATAL_FAILURE(test::finishTest(bench, c));

    std::vector<sim::MeasuredPoint> fromCycle;
    for (const auto& p : bench.truth.points) {
        if (p.channel == c && static_cast<long>(p.cycle) >= cycle) fromCycle.push_back(p);
    }
    const test::CurrentScales scales = test::currentScales(s.deviceSteps[c]);
    const auto raw = test::readRawParts(dir, "cap", 0);
    test::expectRawMatchesTruth(raw, fromCycle, c, scales);
    test::expectClkMatchesTruth(dir / "cap-CLK.txt", bench.truth.points, c, scales,
                                s.programSet.programs[c].cycleFileMode == 0);
    for (const auto& entry : fs::directory_iterator(dir)) {
        const auto lines = readTextFile(entry.path().string());
        ASSERT_TRUE(lines && !lines->empty()) << entry.path();
        EXPECT_THAT(lines->front(), ::testing::StartsWith("Прибор: ")) << entry.path();
    }
    // Said once, however many frames failed: the failure, writing resumed, the backlog written.
    std::vector<std::string> said;
    while (!s.messages.empty()) said.push_back(s.messages.take().text);
    ASSERT_EQ(said.size(), 3u) << ::testing::PrintToString(said);
    EXPECT_THAT(said[0], ::testing::HasSubstr("для канала №1"));
    EXPECT_THAT(said[1], ::testing::StartsWith("  Запись результатов возобновлена"));
    EXPECT_THAT(said[2], ::testing::StartsWith("  Результаты, накопленные в Анализаторе"));
}

INSTANTIATE_TEST_SUITE_P(
    Directories, VanishedDirectory,
    ::testing::Values(Away{"RemovedForHalfASecond", 500, false},
                      Away{"RemovedFor20Seconds", 20'000, false},
                      Away{"ReplacedByANewOne", 500, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vez
