// "Графики" and "Анализ": stored files stepped through their cycles, the bitmap export,
// scale marks and options kept by the settings file, and a live test from vez-sim on
// both charts.

#include <QImage>
#include <QTabWidget>
#include <QTimer>
#include <qcustomplot.h>

#include "core/text_file.h"
#include "program/text_format.h"
#include "recording/chart_commands.h"
#include "recording/raw_columns.h"
#include "recording/stored_files.h"
#include "sim_window_fixture.h"

namespace vez::ui::test {
namespace {

constexpr int kRawTab = 1, kCycleTab = 3;
constexpr int kFile1 = 1, kChannel1 = 9;

class ChartTabsTest : public SimWindowTest {
protected:
    void showTab(int index) {
        find<QTabWidget>("PageControl")->setCurrentIndex(index);
        window_->TimerRdrTimer();
    }
    // A source list entry chosen as the operator does.
    void choose(const char* combo, int entry) {
        auto* c = find<QComboBox>(combo);
        c->setCurrentIndex(entry);
        emit c->activated(entry);
    }
    int points(const char* plot, const char* series) {
        auto* p = find<QCustomPlot>(plot);
        auto* g = p->findChild<QCPGraph*>(series);
        EXPECT_NE(g, nullptr) << series;
        return g ? g->dataCount() : -1;
    }
    // A stored CLK file of `cycles` cycle lines.
    std::string writeClkFile(const std::string& name, int cycles) {
        std::vector<std::string> lines = {
            "  Cycle  Step    Drt,s   Ue,V   Ie,mA ESRa,R    Q,mAh    E,mWh     C,F ESRc,R "
            "ESRd,R  Ilk,mA EFq,% EFe,%"};
        for (int c = 0; c < cycles; ++c) {
            lines.push_back(padLeft(std::to_string(c), 7) +
                            "  GNRL   3600.0 3.5000  -500.0 0.1000 -500.000-1800.000 12.5000 "
                            "0.1000 0.1000   0.500  98.5  95.0");
        }
        EXPECT_EQ(countCycleLines(lines), cycles);
        EXPECT_TRUE(writeTextFile(path(name), lines));
        return path(name);
    }
    // A RAW part of `cycle` with `points` lines, as the recorder names it.
    std::string writeRawPart(const std::string& base, int cycle, int points,
                             int otherCycle = -1) {
        std::vector<std::string> lines = {"Объект: ячейка 7",
                                          "  Cycle  Step   Time,s    U,V    I,mA  ESR,R    Q,mAh    E,mWh"};
        for (int k = 0; k < points; ++k) {
            const int c = k == points - 1 && otherCycle >= 0 ? otherCycle : cycle;
            lines.push_back(padLeft(std::to_string(c), 7) + "  1DCC" +
                            padLeft(std::to_string(10 * k) + ".000", 9) + " 3.9000 -1000.0 0.0100  -0.2778  -1.0833");
        }
        const std::string name = path(base + "-" + padLeftZeros(std::to_string(cycle), 8) + ".txt");
        EXPECT_TRUE(writeTextFile(name, lines));
        return name;
    }
};

TEST_F(ChartTabsTest, StoredRawFileIsSteppedThroughItsCyclesAndDrawn) {
    open();
    messages();
    showTab(kRawTab);
    choose("ComboBChrtRwSrc01", kFile1);
    const std::string first = writeRawPart("cell", 20, 5);
    writeRawPart("cell", 30, 7);
    writeRawPart("cell", 31, 4);

    script_->files.push_back(first);
    click("BttnHstRwFOpn1");
    EXPECT_EQ(script_->fileTitles.back(), kStoredRawTitle);
    EXPECT_EQ(text("LblHstRwClk1"), "20");
    EXPECT_NE(text("LblHstRwFNm1"), kNoStoredFile);
    EXPECT_EQ(points("ChartRw", "ChartRw00L"), 5);
    EXPECT_EQ(points("ChartRw", "ChartRw00R"), 5);

    const struct {
        const char* button;
        const char* cycle;
        int points;
    } steps[] = {
        {"BttnHstRwFF1", "30", 7},   // +10 to the part that exists
        {"BttnHstRwF1", "31", 4},    // +1
        {"BttnHstRwF1", "31", 4},    // nothing later: back to the cycle shown
        {"BttnHstRwB1", "30", 7},    // -1
        {"BttnHstRwBBBB1", "20", 5}, // -1000 down to 0, then back up to the first part
    };
    for (const auto& s : steps) {
        click(s.button);
        EXPECT_EQ(text("LblHstRwClk1"), s.cycle) << s.button;
        EXPECT_EQ(points("ChartRw", "ChartRw00L"), s.points) << s.button;
    }
    // With "Тк.+ пред. З" the previous part is drawn from 0 beside the shown one.
    click("BttnHstRwF1");
    click("BttnHstRwF1");
    EXPECT_EQ(text("LblHstRwClk1"), "31");
    choose("ComboBRwClkCnt", 2);
    EXPECT_EQ(points("ChartRw", "ChartRw01L"), 7);
    EXPECT_TRUE(messages().empty());

    // A file with lines of two cycles is damaged and draws nothing.
    script_->files.push_back(writeRawPart("bad", 40, 6, 41));
    click("BttnHstRwFOpn1");
    EXPECT_EQ(messages(), std::vector<std::string>{"  Выбранный файл RAW-результатов поврежден!"});
    EXPECT_EQ(text("LblHstRwClk1"), "?");
    EXPECT_EQ(text("LblHstRwFNm1"), kNoStoredFile);
    EXPECT_EQ(points("ChartRw", "ChartRw00L"), 0);
}

TEST_F(ChartTabsTest, StoredClkFileFeedsTheCycleChart) {
    open();
    messages();
    showTab(kCycleTab);
    choose("ComboBChrtCkSrc02", kFile1 + 1);
    script_->files.push_back(writeClkFile("cycles.txt", 25));
    click("BttnHstAnFOpn2");
    EXPECT_EQ(script_->fileTitles.back(), kStoredClkTitle);
    EXPECT_NE(text("LblHstAnFNm2"), kNoStoredFile);
    EXPECT_EQ(points("ChartCk", "ChartCk01L"), 25);
    auto* plot = find<QCustomPlot>("ChartCk");
    EXPECT_EQ(plot->xAxis->range().upper, 26);

    click("CheckB_Clk0Hd");
    EXPECT_EQ(points("ChartCk", "ChartCk01L"), 24);
    choose("ComboBChrtCkPrmR", 9);  // "Нет"
    EXPECT_EQ(points("ChartCk", "ChartCk01R"), 0);
    EXPECT_FALSE(plot->yAxis2->tickLabels());

    script_->files.push_back(path("cycles-missing.txt"));
    click("BttnHstAnFOpn2");
    EXPECT_EQ(messages(), (std::vector<std::string>{
                              "  Выбранный файл CLK-результатов не удалось открыть!",
                              "  Выбранный файл CLK-результатов поврежден!"}));
    EXPECT_EQ(text("LblHstAnFNm2"), kNoStoredFile);
    EXPECT_EQ(points("ChartCk", "ChartCk01L"), 0);
}

// The settings keep the names of the stored files, but start-up loads no file slot: a row
// that named its file would offer cycles that are not there.
TEST_F(ChartTabsTest, StoredFileRowsAfterARestartSayNoFileIsChosen) {
    open();
    messages();
    script_->files.push_back(writeRawPart("cell", 20, 5));
    click("BttnHstRwFOpn1");
    script_->files.push_back(writeClkFile("cycles.txt", 3));
    click("BttnHstAnFOpn1");
    window_->TimerRdrTimer();
    ASSERT_EQ(text("LblHstRwClk1"), "20");
    ASSERT_NE(text("LblHstRwFNm1"), kNoStoredFile);
    ASSERT_NE(text("LblHstAnFNm1"), kNoStoredFile);
    close();

    open();
    EXPECT_EQ(station().views.slotRawNames[0], path("cell-00000020.txt")) << "kept";
    EXPECT_EQ(text("LblHstRwClk1"), "?");
    EXPECT_EQ(text("LblHstRwFNm1"), kNoStoredFile);
    EXPECT_EQ(text("LblHstAnFNm1"), kNoStoredFile);
    click("BttnHstRwF1");
    EXPECT_EQ(text("LblHstRwClk1"), "?");
    EXPECT_EQ(text("LblHstRwFNm1"), kNoStoredFile);
    EXPECT_TRUE(messages().empty());
}

// The grid colour on the grid of all three axes, the right one and the lines at zero too.
TEST_F(ChartTabsTest, GridColourIsOnEveryAxisOfBothCharts) {
    open();
    messages();
    station().rawChart.grid = bgr(0x10, 0x20, 0x30);
    station().cycleChart.grid = bgr(0x40, 0x50, 0x60);
    station().rawChart.scaleTexts[0] = "-1";  // U from -1 V: a line at zero
    station().cycleChart.scaleTexts[0] = "-1";
    showTab(kRawTab);
    showTab(kCycleTab);
    for (const auto& [name, colour] : {std::pair{"ChartRw", QColor(0x10, 0x20, 0x30)},
                                       std::pair{"ChartCk", QColor(0x40, 0x50, 0x60)}}) {
        auto* plot = find<QCustomPlot>(name);
        for (QCPAxis* axis : {plot->xAxis, plot->yAxis, plot->yAxis2}) {
            const QCPGrid* grid = axis->grid();
            EXPECT_TRUE(grid->visible()) << name << " " << axis->axisType();
            EXPECT_TRUE(grid->subGridVisible()) << name << " " << axis->axisType();
            EXPECT_EQ(grid->pen().color(), colour) << name << " " << axis->axisType();
            EXPECT_EQ(grid->subGridPen().color(), colour) << name << " " << axis->axisType();
            // No pen of its own: the line at zero is drawn as the grid line it is.
            EXPECT_EQ(grid->zeroLinePen().style(), Qt::NoPen) << name << " " << axis->axisType();
        }
        if (const char* shots = std::getenv("VEZ_SCREENSHOTS")) {
            plot->grab().save(QString(shots) + "/vez-grid-" + name + ".png");
        }
    }
}

// ChrtCkTmr restarted at every cycle change never fired while the channels together
// changed cycle more often than once a second. Started again, a timer takes the interval
// it is started with: one that keeps another interval was left running.
TEST_F(ChartTabsTest, AnalysisChartTimerKeepsRunningThroughCycleChanges) {
    open();
    messages();
    auto* timer = find<QTimer>("ChrtCkTmr");
    ASSERT_FALSE(timer->isActive());
    ++station().views.cycleChartTimerStarts;
    window_->TimerRdrTimer();
    ASSERT_TRUE(timer->isActive());
    EXPECT_EQ(timer->interval(), 1000);
    timer->setInterval(999);
    for (int change = 0; change < 5; ++change) {
        ++station().views.cycleChartTimerStarts;
        window_->TimerRdrTimer();
    }
    EXPECT_TRUE(timer->isActive());
    EXPECT_EQ(timer->interval(), 999) << "restarted by a cycle change";
    window_->ChrtCkTmrTimer();  // its tick: the tab is hidden, so it just stops
    EXPECT_FALSE(timer->isActive());
    ++station().views.cycleChartTimerStarts;
    window_->TimerRdrTimer();
    EXPECT_TRUE(timer->isActive()) << "the next change starts it again";
}

TEST_F(ChartTabsTest, BitmapIsWrittenAtTheChartsSize) {
    open();
    messages();
    showTab(kRawTab);
    script_->files.push_back(path("chart.bmp"));
    click("BtnChrtRwBmp");
    EXPECT_EQ(script_->fileTitles.back(), kChartBitmapTitle);
    const QImage image(QString::fromStdString(path("chart.bmp")));
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), find<QCustomPlot>("ChartRw")->size());

    showTab(kCycleTab);
    script_->files.push_back(path("no-such-dir/chart.bmp"));
    click("BtnChartAnBmp");
    EXPECT_EQ(messages(), std::vector<std::string>{kChartBitmapFailed});
}

TEST_F(ChartTabsTest, OptionsAndColoursAreKeptAndBadScalesMarked) {
    open();
    messages();
    showTab(kRawTab);
    choose("ComboBChrtRwPrmSlct", 13);  // U(Q)
    script_->colours.push_back(bgr(10, 20, 30));
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(find("PanelChrtRw03Q"), &press);
    auto* field = find<QLineEdit>("EditChrtRwUMx");
    field->setText("abc");
    emit field->textEdited("abc");
    window_->TimerRdrTimer();
    EXPECT_EQ(field->palette().color(QPalette::Base), QColor(255, 175, 175));
    EXPECT_EQ(find<QCustomPlot>("ChartRw")->xAxis->label().toStdString(), "Заряд, мА·ч");
    click("CheckBmQmE");
    close();

    open();
    EXPECT_EQ(find<QComboBox>("ComboBChrtRwPrmSlct")->currentIndex(), 13);
    EXPECT_EQ(station().rawChart.rows[2].colours[5], bgr(10, 20, 30));
    EXPECT_EQ(text("EditChrtRwUMx"), "abc");
    EXPECT_TRUE(find<QCheckBox>("CheckBmQmE")->isChecked());
    EXPECT_EQ(find("PanelChrtRw03Q")->palette().color(find("PanelChrtRw03Q")->backgroundRole()),
              QColor(10, 20, 30));
}

TEST_F(ChartTabsTest, ARunningTestIsDrawnOnBothCharts) {
    vez::test::SimProcess sim({"--speed", "300", "--cell", "supercap"});
    openConnected(sim);
    loadExample("20");
    chooseFile("live.txt");
    showTab(kRawTab);
    choose("ComboBChrtRwSrc01", kChannel1);
    showTab(kCycleTab);
    choose("ComboBChrtCkSrc01", kChannel1);
    click("BStart");
    ASSERT_TRUE(pollUntil([&] { return countCycleLines(station().views.clk[0]) >= 2; }, 60000));

    window_->ChrtCkTmrTimer();
    EXPECT_EQ(points("ChartCk", "ChartCk00L"), countCycleLines(station().views.clk[0]));

    showTab(kRawTab);
    const RawView& raw = station().views.raw[0];
    const auto shown = std::count_if(raw.lines.begin(), raw.lines.end(), [&](const std::string& l) {
        return readInteger(l, kCycleColumn) == raw.shownCycle;
    });
    EXPECT_GT(shown, 0);
    EXPECT_EQ(points("ChartRw", "ChartRw00L"), shown);
    EXPECT_EQ(points("ChartRw", "ChartRw00R"), shown);
}

}  // namespace
}  // namespace vez::ui::test
