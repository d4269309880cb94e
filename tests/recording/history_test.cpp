/*
 * Checks how recorded results return to the views: recognizing RAW and CLK files, opening them in
 * file slots, stepping from one cycle's part to another and restoring the channels at start-up. A
 * RAW part holds one cycle and carries its number in the file name, which is what stepping relies
 * on. Opening a part fills the slot's view and, 16 views further on, the cycle before it.
 * HistoryTest writes small parts to disk, and messages() returns what was reported since it was
 * last called.
 */
#include "recording/history.h"

#include <gmock/gmock.h>

#include "core/text_file.h"
#include "program/text_format.h"
#include "recording/result_files.h"
#include "recording/stored_files.h"
#include "recording_fixture.h"

namespace vez::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr int kSlot1 = 8;  // RAW view of file slot 1

// headerAt is the number of lines before the column header, so the header itself is line headerAt
// + 1.
LineList rawFile(std::vector<long> cycles, std::size_t headerAt = 2) {
    LineList lines(headerAt, "Объект: 12345");
    lines.emplace_back("  Cycle  Step   Time,s    U,V    I,mA  ESR,R    Q,mAh    E,mWh");
    for (long cycle : cycles) {
        lines.push_back(padLeft(std::to_string(cycle), 7) +
                        "  1DCC 1.000000 3.9000 -1000.0 .00000 -.277778 -1.08333");
    }
    return lines;
}

TEST(StoredRawFiles, FindCycleAcceptsOnlyWholeFilesOfOneCycle) {
    LineList noTimeLabel = rawFile({5});
    noTimeLabel[2] = "  Cycle  Step            U,V    I,mA  ESR,R    Q,mAh    E,mWh";
    LineList withEnd = rawFile({5, 5});
    withEnd.insert(withEnd.end(), {"", "Завершено пользователем: 01.02.2024 11:00:00"});
    const struct {
        const char* what;
        LineList lines;
        int cycle;
    } cases[] = {
        {"one cycle", rawFile({5, 5}), 5},
        {"with end text", withEnd, 5},
        {"two cycles", rawFile({5, 6}), -1},
        {"no data", rawFile({}), -1},
        {"header after line 68", rawFile({5}, 68), -1},
        {"header at line 68", rawFile({5}, 67), 5},
        {"no time label", noTimeLabel, -1},
        {"empty", {}, -1},
    };
    for (const auto& c : cases) EXPECT_EQ(findCycle(c.lines), c.cycle) << c.what;
}

TEST(StoredClkFiles, CountsCycleLinesWhoseFiguresAllRead) {
    const auto golden =
        loadResultLines(std::string(VEZ_SOURCE_DIR) + "/tests/recording/golden/clk_file.txt");
    ASSERT_TRUE(golden);
    EXPECT_EQ(countCycleLines(*golden), 1);
    LineList damaged = *golden;
    // Characters 95 to 97 belong to the EFq field. One unreadable figure is enough to drop the
    // whole line from the count.
    damaged.back().replace(95, 3, "x.x");
    EXPECT_EQ(countCycleLines(damaged), 0);
}

class HistoryTest : public RecordingTest {
protected:
    // The cycle in the name and the cycles in the lines are given separately, so that a test can
    // write a damaged part.
    void writePart(int cycle, std::vector<long> cycles) {
        writeTextFile(part(cycle), rawFile(std::move(cycles)));
    }
    std::string part(int cycle) {
        return path("t-" + padLeftZeros(std::to_string(cycle), 8) + ".txt");
    }
    int shown(int view = kSlot1) {
        return station.views.raw[static_cast<std::size_t>(view)].shownCycle;
    }
};

TEST_F(HistoryTest, StepsToTheNearestPartThatExists) {
    writePart(20, {20});
    writePart(30, {30});
    openStoredRaw(station, 1, part(20));
    EXPECT_EQ(shown(), 20);
    EXPECT_TRUE(stepCycle(station, kSlot1, 10));
    EXPECT_EQ(shown(), 30);
    EXPECT_EQ(station.views.slotRawNames[0], part(30));
    // Nothing later within 10000 cycles: back to 30 itself.
    EXPECT_TRUE(stepCycle(station, kSlot1, 1));
    EXPECT_EQ(shown(), 30);
    // Down to cycle 0 first, then back up towards 30.
    EXPECT_TRUE(stepCycle(station, kSlot1, -1000));
    EXPECT_EQ(shown(), 20);
    EXPECT_THAT(messages(), IsEmpty());
}

// Part 21 exists but holds two cycles. The search stops there instead of trying later parts, and
// the view's cycle number has already moved to 21 despite the false result.
TEST_F(HistoryTest, DamagedPartEndsTheSearch) {
    writePart(20, {20});
    writePart(21, {21, 22});
    openStoredRaw(station, 1, part(20));
    EXPECT_FALSE(stepCycle(station, kSlot1, 1));
    EXPECT_THAT(messages(), ElementsAre("  Требуемый файл RAW-результатов поврежден!"));
    EXPECT_EQ(shown(), 21);
}

TEST_F(HistoryTest, ShortNamesCannotBeStepped) {
    station.views.slotRawNames[0] = "a-00000001.txt";
    // The cycle is set by hand, so the refusal comes from the name: it ends like a part's name but
    // is too short to be stepped.
    station.views.raw[kSlot1].shownCycle = 1;
    EXPECT_FALSE(stepCycle(station, kSlot1, 1));
}

// The previous cycle has to be the direct predecessor: 25 finds 24, while 30 would need 29. The
// second opening must also empty the previous view, or cycle 24 would remain beside cycle 30.
TEST_F(HistoryTest, OpeningAPartShowsItsPreviousCycleWhenThereIsOne) {
    writePart(24, {24});
    writePart(25, {25});
    writePart(30, {30});
    openStoredRaw(station, 1, part(25));
    EXPECT_EQ(shown(kSlot1 + 16), 24);
    openStoredRaw(station, 1, part(30));
    EXPECT_EQ(shown(), 30);
    EXPECT_EQ(shown(kSlot1 + 16), -1);
    EXPECT_THAT(station.views.raw[kSlot1 + 16].lines, IsEmpty());
}

TEST_F(HistoryTest, OpeningDamagedOrMissingFiles) {
    writePart(3, {3, 4});
    openStoredRaw(station, 1, part(3));
    EXPECT_THAT(messages(), ElementsAre("  Выбранный файл RAW-результатов поврежден!"));
    EXPECT_EQ(shown(), -1);
    EXPECT_EQ(station.views.slotRawNames[0], "");
    // A RAW part is no CLK file because it has no cycle lines. Its five lines, three of heading
    // and two of data, stay in the view anyway, and the view is marked so that the chart reads it
    // again.
    openStoredClk(station, 2, part(3));
    EXPECT_THAT(messages(), ElementsAre("  Выбранный файл CLK-результатов поврежден!"));
    EXPECT_EQ(station.views.clk[9].size(), 5u);  // the lines stay
    EXPECT_TRUE(station.views.cycleChartReload[9]);
    // A file that cannot be opened leaves no lines to count, so the damage message follows the
    // first one.
    openStoredClk(station, 2, path("missing.txt"));
    EXPECT_THAT(messages(), ElementsAre("  Выбранный файл CLK-результатов не удалось открыть!",
                                        "  Выбранный файл CLK-результатов поврежден!"));
}

TEST_F(HistoryTest, StartUpRestoresTheChannelViewsAndRecordingGoesOn) {
    chooseAndStart("t");
    feed(1, 0, 11, 1, 3.9, -1.0);
    feed(2, 0, 11, 1, 3.9, -1.0);
    feed(2, 0, 11, 2, 3.8, -1.0);
    const ResultViews before = station.views;
    closeResultFiles(station, 0);
    // With the views emptied, equality below shows that the lines came back from the files.
    station.views = ResultViews{};
    restoreChannelViews(station);
    EXPECT_EQ(rawView(0), before.raw[0].lines);
    EXPECT_EQ(rawView(16), before.raw[16].lines);
    EXPECT_EQ(clkView(0), before.clk[0]);
    EXPECT_EQ(shown(0), 2);
    EXPECT_EQ(shown(16), 1);
    // Another point of cycle 2 must add exactly one line to the restored view, which shows that
    // recording continues the cycle instead of starting it afresh.
    feed(2, 0, 11, 3, 3.7, -1.0);
    EXPECT_EQ(rawView(0).size(), before.raw[0].lines.size() + 1);

    // Program index 3 is channel 4; its missing file is reported by channel number.
    program(3).rawFileName = path("gone-00000001.txt");
    restoreChannelViews(station);
    EXPECT_THAT(messages(),
                ElementsAre("  Не удалось загрузить файл RAW-результатов для канала №4!"));
}

}  // namespace
}  // namespace vez::testing
