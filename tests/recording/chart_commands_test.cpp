/*
 * Checks that clearing the chart views spares running channels while emptying idle ones and the
 * file slots, and that the rows naming stored files follow what the slots hold. Each test fills a
 * Station by hand, calls the functions and reads the views back, with no files involved. A
 * source's current RAW cycle sits at index v and its previous one at v + 16. File slots come after
 * the eight channels, so slot 3 is RAW views 10 and 26 and CLK view 10.
 */
#include "recording/chart_commands.h"

#include <gmock/gmock.h>

namespace vez::testing {
namespace {

using ::testing::IsEmpty;

TEST(ChartClear, DropsIdleChannelsAndEveryFileSlot) {
    Station s;
    s.device.linkUp = true;
    s.device.deviceType = 21;
    for (int c = 0; c < kChannels; ++c) s.channels[static_cast<std::size_t>(c)].mode = kModeIdle;
    s.channels[1].mode = 11;  // channel 2 runs: its views stay
    for (RawView& v : s.views.raw) {
        v.lines = {"line"};
        v.shownCycle = 4;
    }
    for (LineList& v : s.views.clk) v = {"line"};
    s.views.slotRawNames[2] = "stored-00000004.txt";
    s.views.slotClkNames[2] = "stored-CLK.txt";

    clearRawChartViews(s);
    EXPECT_THAT(s.views.raw[0].lines, IsEmpty());
    EXPECT_THAT(s.views.raw[16].lines, IsEmpty());
    EXPECT_EQ(s.views.raw[0].shownCycle, 4) << "a channel keeps the cycle it runs";
    EXPECT_EQ(s.views.raw[1].lines.size(), 1u);
    EXPECT_EQ(s.views.raw[17].lines.size(), 1u);
    // Unlike a channel's view, a slot's view also loses its cycle: 4 becomes -1, which its row
    // shows as "?".
    for (int v : {10, 26}) {
        EXPECT_THAT(s.views.raw[static_cast<std::size_t>(v)].lines, IsEmpty());
        EXPECT_EQ(s.views.raw[static_cast<std::size_t>(v)].shownCycle, -1);
    }
    EXPECT_EQ(s.views.slotRawNames[2], "");
    const TextMeasure width = [](std::string_view t) { return static_cast<int>(t.size()) * 6; };
    EXPECT_EQ(storedRawRow(s, 3, width).cycle, "?");
    EXPECT_EQ(storedRawRow(s, 3, width).name, kNoStoredFile);

    clearCycleChartViews(s);
    EXPECT_THAT(s.views.clk[0], IsEmpty());
    EXPECT_EQ(s.views.clk[1].size(), 1u);
    EXPECT_THAT(s.views.clk[10], IsEmpty());
    // An emptied view is marked so that the cycle chart reads it again; channel 2's view is
    // unchanged and gets no mark.
    EXPECT_TRUE(s.views.cycleChartReload[10]);
    EXPECT_FALSE(s.views.cycleChartReload[1]);
    EXPECT_EQ(storedClkRowName(s, 3, width), kNoStoredFile);

    // Without the analyzer nothing of the channels is dropped.
    s.device.linkUp = false;
    s.views.raw[0].lines = {"line"};
    clearRawChartViews(s);
    EXPECT_EQ(s.views.raw[0].lines.size(), 1u);
}

// After a restart the settings name the files of the slots, which start-up leaves empty.
TEST(StoredFileRows, NameTheirFileOnlyWhileTheSlotHoldsIt) {
    Station s;
    s.views.slotRawNames[0] = "old-00000004.txt";
    s.views.slotClkNames[0] = "old-CLK.txt";
    const TextMeasure width = [](std::string_view t) { return static_cast<int>(t.size()) * 6; };
    EXPECT_EQ(storedRawRow(s, 1, width).cycle, "?");
    EXPECT_EQ(storedRawRow(s, 1, width).name, kNoStoredFile);
    EXPECT_EQ(storedClkRowName(s, 1, width), kNoStoredFile);

    // The names set above stay as they were; lines in the slot's views are what turn the
    // placeholder into the name.
    s.views.raw[kFileSlots].lines = {"line"};
    s.views.raw[kFileSlots].shownCycle = 4;
    s.views.clk[kFileSlots] = {"line"};
    EXPECT_EQ(storedRawRow(s, 1, width).cycle, "4");
    EXPECT_EQ(storedRawRow(s, 1, width).name, "old-00000004.txt");
    EXPECT_EQ(storedClkRowName(s, 1, width), "old-CLK.txt");
}

}  // namespace
}  // namespace vez::testing
