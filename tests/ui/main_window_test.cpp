// The main window without an analyzer: start-up, layout, timers, restart.

#include <QScrollArea>
#include <QTabWidget>
#include <QTimer>

#include "core/settings_file.h"
#include "window_fixture.h"

namespace vez::ui::test {
namespace {

// Starts with no settings file, so the window must report that and fall back to its defaults.
TEST_F(WindowTest, StartsWithoutSettingsAtDesignSizeOnChannelOne) {
    MainWindow& w = open();
    const auto shown = messages();
    // Stops here on a wrong count, as the next line indexes the list.
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0], kSettingsOpenFailed);
    EXPECT_EQ(w.size(), QSize(1235, 814));
    // The minimum equals the starting size: the window can grow but never shrink below its design.
    EXPECT_EQ(w.minimumSize(), QSize(1235, 814));
    EXPECT_EQ(w.objectName(), "TMF");
    EXPECT_EQ(w.windowTitle().toStdString(), "Vi590 АНАЛИЗАТОР ХИМИЧЕСКИХ ИСТОЧНИКОВ ТОКА");
    EXPECT_TRUE(find<QAbstractButton>("RadioBCh1")->isChecked());
    EXPECT_TRUE(find<QAbstractButton>("RadioBChMaster")->isChecked());
    EXPECT_EQ(text("LabelVersion"), "v7.2.103");

    auto* pages = find<QTabWidget>("PageControl");
    const std::vector<std::pair<const char*, const char*>> tabs = {
        {"TabSheetPrg", "Задачи"},
        {"TabSheetRw", "Графики"},
        {"TabSheetRslt", "Результаты"},
        {"TabSheetCk", "Анализ"},
        {"TabSheetSettings", "Настройки"}};
    // Must hold before the loop, which dereferences each page and indexes the table by the same
    // number.
    ASSERT_EQ(pages->count(), 5);
    for (int k = 0; k < 5; ++k) {
        EXPECT_EQ(pages->widget(k)->objectName(), tabs[k].first);
        EXPECT_EQ(pages->tabText(k).toStdString(), tabs[k].second);
    }
    // No analyzer yet: one panel, every figure "?".
    EXPECT_TRUE(find("GroupBxCtrlCh1")->isVisible());
    EXPECT_FALSE(find("GroupBxCtrlCh2")->isVisible());
    EXPECT_EQ(text("LblMdCh1"), "?");
    EXPECT_EQ(text("LabelIRngCh1"), "I:");
    EXPECT_FALSE(find("B_Ch1Stop")->isEnabled());
    EXPECT_FALSE(find("BStart")->isEnabled());
}

TEST_F(WindowTest, TimersRunAtTheirIntervals) {
    MainWindow& w = open();
    struct Timer {
        const char* name;
        int interval;
    };
    // Each name is looked up as a Qt object name, with its interval in milliseconds.
    for (const Timer t : {Timer{"Timer_100Hz", 10}, {"TimerRdr", 200}, {"ZEVTstTmr", 100},
                          {"ZEVCnctTmr", 1000}, {"ChrtRwTmr", 100}, {"ChrtCkTmr", 1000},
                          {"RSTmr", 750}, {"TmrSvSttngs", 1000}, {"DIZETstTmr", 100},
                          {"DIZECnctTmr", 1000}, {"TimerClVrf", 1000}, {"TimerSv", 60000}}) {
        auto* timer = w.findChild<QTimer*>(t.name);
        // findChild gives null for an unknown name, so the test ends before the pointer is used.
        ASSERT_NE(timer, nullptr) << t.name;
        EXPECT_EQ(timer->interval(), t.interval) << t.name;
    }
    // Qt's default coarse timer may drift by about 5 %; a precise one keeps to the millisecond.
    EXPECT_EQ(w.findChild<QTimer*>("Timer_100Hz")->timerType(), Qt::PreciseTimer);
}

TEST_F(WindowTest, ProgramListGrowsByOneRowPer22PixelsFromTenToFortyTwo) {
    MainWindow& w = open();
    auto* list = find<QScrollArea>("ScrollBoxPrg");
    struct Case {
        int height, rows;
    };
    // Rows are 10 + (height - 814) / 22, rounded down and held at 42. 835 is 21 pixels over and
    // still gives 10, 836 gives 11, 880 gives 10 + 3; 1600 would give 45 and is cut to 42.
    for (const Case c : {Case{814, 10}, {835, 10}, {836, 11}, {880, 13}, {814 + 32 * 22, 42},
                         {1600, 42}}) {
        w.resize(1235, c.height);
        EXPECT_EQ(list->height(), 22 * c.rows) << c.height;
        // The panel keeps its distance from the bottom edge, while the pages and the memo take up
        // the added height: at 814 they are at 661, 666 high and 608 high. Unlike the list, they
        // follow every pixel.
        EXPECT_EQ(find("GroupBxCtrlCh1")->y(), c.height - 153) << c.height;
        EXPECT_EQ(find("PageControl")->height(), c.height - 148) << c.height;
        EXPECT_EQ(find("MemoRAW0")->height(), c.height - 148 - 58) << c.height;
    }
}

TEST_F(WindowTest, CloseSavesTheSettingsAndTheNextStartRestoresThem) {
    open();
    // Takes out the first start's messages, so that the check after the restart sees only those of
    // the second.
    messages();
    find<QTabWidget>("PageControl")->setCurrentIndex(2);
    window_->resize(1300, 900);
    // The two edits below belong to channel 2, which is index 1 in the station's programs.
    click("RadioBCh2");
    find<QLineEdit>("Edit_ObjName")->setText("Ячейка 7");
    find<QLineEdit>("Edit_ClkSt")->setText("12");
    // Going back to channel 1 before closing shows that channel 2's edits outlive the switch and
    // that the chosen channel is restored apart from them.
    click("RadioBCh1");
    close();
    ASSERT_TRUE(fs::exists(dir_ / kSettingsFileName));

    MainWindow& again = open();
    // With the file written at close there is nothing to report, unlike at a first start.
    EXPECT_TRUE(messages().empty());
    EXPECT_EQ(find<QTabWidget>("PageControl")->currentIndex(), 2);
    EXPECT_EQ(again.size(), QSize(1300, 900));
    EXPECT_TRUE(find<QAbstractButton>("RadioBCh1")->isChecked());
    EXPECT_EQ(again.station().programSet.programs[1].objectName, "Ячейка 7");
    EXPECT_EQ(again.station().programSet.programs[1].cyclesText, "12");
}

}  // namespace
}  // namespace vez::ui::test
