// The dialog's texts and the tests its sources name, without the window.

#include "analysis/analysis_view.h"

#include <gtest/gtest.h>

namespace vez::analysis {
namespace {

constexpr int kNone = 0, kFile2 = 2, kChannel3 = 11;

TEST(AnalysisView, SourcesNameAChannelsRunningPartOrAStoredClkFile) {
    Station s;
    s.programSet.programs[2].rawFileName = "/data/cell-00000004.txt";
    s.views.slotClkNames[1] = "/data/old-CLK.txt";
    s.views.clk[kFileSlots + 1] = {"      1  GNRL"};
    EXPECT_EQ(sourceTestPath(s, kChannel3), "/data/cell-00000004.txt");
    EXPECT_EQ(sourceTestPath(s, kFile2), "/data/old-CLK.txt");
    EXPECT_EQ(sourceTestPath(s, kNone), "");
    // The first group of "Анализ" when it shows a source, channel 1 otherwise.
    EXPECT_EQ(initialSource(s), 1 + kFileSlots);
    s.cycleChart.rows[0].source = kFile2;
    EXPECT_EQ(initialSource(s), kFile2);
}

// After a restart the settings keep a slot's CLK name, but start-up loads no slot: the row
// says no file is chosen, and the dialog opened on the test all the same.
TEST(AnalysisView, ASlotsStoredClkNameWasReadAfterARestart) {
    Station s;
    s.views.slotClkNames[1] = "/data/old-CLK.txt";
    s.cycleChart.rows[0].source = kFile2;
    EXPECT_EQ(sourceTestPath(s, kFile2), "");
}

TEST(AnalysisView, ProblemsNameTheFileAndWhatIsWrong) {
    using Kind = FileProblem::Kind;
    const struct {
        FileProblem problem;
        const char* text;
    } cases[] = {
        {{"/d/a-00000002.txt", Kind::Missing, 0}, "/d/a-00000002.txt: файла нет"},
        {{"/d/a-CLK.txt", Kind::Unreadable, 0}, "/d/a-CLK.txt: не удалось прочитать"},
        {{"/d/a-00000003.txt", Kind::NoColumnHeader, 0},
         "/d/a-00000003.txt: поврежден (нет заголовка столбцов), пропущен"},
        {{"/d/a-00000004.txt", Kind::BadLines, 7},
         "/d/a-00000004.txt: поврежден, пропущено строк: 7"},
    };
    for (const auto& c : cases) EXPECT_EQ(problemText(c.problem), c.text);
    EXPECT_EQ(binItem(kBinMillivolts[kDefaultBinEntry]), "10 мВ");
}

}  // namespace
}  // namespace vez::analysis
