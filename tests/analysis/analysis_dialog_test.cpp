// The analysis dialog in the real window on the offscreen platform, with a Li-ion test
// recorded from the simulator: opened from "Анализ" without covering a control, the cycle
// table and dQ/dV curves of a stored file, a channel and a chosen part, and the CSV export.

#include "ui/analysis_dialog.h"

#include <qcustomplot.h>

#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <cstdlib>

#include "analysis/summary_table.h"
#include "recording/history.h"
#include "sim_li_ion.h"
#include "ui/window_fixture.h"

namespace vez::ui::test {
namespace {

constexpr int kCycleTab = 3;
constexpr int kFile1 = 1, kChannel1 = 9;

class AnalysisDialogTest : public WindowTest {
protected:
    static void SetUpTestSuite() {
        WindowTest::SetUpTestSuite();
        testDir_ = fs::temp_directory_path() / ("vez_analysis_ui_" + std::to_string(::getpid()));
        fs::remove_all(testDir_);
        fs::create_directories(testDir_);
        vez::test::recordLiIonTest((testDir_ / "li.txt").string(), 3, sim_);
    }
    static void TearDownTestSuite() {
        fs::remove_all(testDir_);
        WindowTest::TearDownTestSuite();
    }
    static std::string testPath(const std::string& name) { return (testDir_ / name).string(); }

    // "dQ/dV..." on "Анализ", as the operator opens the dialog.
    AnalysisDialog& openDialog() {
        find<QTabWidget>("PageControl")->setCurrentIndex(kCycleTab);
        click("BtnChartAnDqDv");
        auto* dialog = window_->findChild<AnalysisDialog*>("DlgAnalysis");
        EXPECT_NE(dialog, nullptr);
        dialog->awaitWork();
        return *dialog;
    }
    // The window with stored file 1 in the first group of "Анализ", where the dialog starts.
    AnalysisDialog& openOnStoredFile() {
        open();
        messages();
        openStoredClk(window_->station(), kFile1, testPath("li-CLK.txt"));
        window_->station().cycleChart.rows[0].source = kFile1;
        return openDialog();
    }
    std::string cell(int row, int column) {
        return find<QTableWidget>("TableAnCycles")->item(row, column)->text().toStdString();
    }

    static inline fs::path testDir_;
    static inline vez::test::SimTest sim_;
};

TEST_F(AnalysisDialogTest, OpensFromTheAnalysisTabRightOfTheScaleFieldsCoveringNothing) {
    open();
    messages();
    auto* button = find<QPushButton>("BtnChartAnDqDv");
    QWidget* scale = button->parentWidget();
    EXPECT_TRUE(scale->rect().contains(button->geometry()));
    for (QWidget* other : scale->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (other == button) continue;
        EXPECT_FALSE(other->geometry().intersects(button->geometry()))
            << other->objectName().toStdString() << " " << other->metaObject()->className();
    }
    EXPECT_TRUE(openDialog().isVisible());
    if (const char* dir = std::getenv("VEZ_SCREENSHOT_DIR")) {
        window_->grab().save(QString::fromUtf8(dir) + "/vez-analysis-tab.png");
    }
}

// The first group of "Анализ" shows stored file 1: the dialog opens on its test. A channel
// without a test shows nothing; "Файл..." takes any part of a test.
TEST_F(AnalysisDialogTest, ShowsTheCycleTableAndDqDvOfTheTestChosen) {
    AnalysisDialog& dialog = openOnStoredFile();
    const analysis::TestAnalysis expected =
        analysis::analyzeTest(analysis::findTestFiles(testPath("li.txt")), {});
    const auto shows = [&] {
        EXPECT_EQ(text("LblAnTest"), testPath("li"));
        // The preparation, three cycles and the final steps apart, named so.
        ASSERT_EQ(find<QTableWidget>("TableAnCycles")->rowCount(), 5);
        for (int r = 0; r < 5; ++r) {
            const auto cells = analysis::summaryCells(
                r < 4 ? expected.cycles[static_cast<std::size_t>(r)] : *expected.finalSteps);
            for (int c = 0; c < static_cast<int>(cells.size()); ++c) {
                ASSERT_EQ(cell(r, c),
                          r == 4 && c == 0 ? "Заверш." : cells[static_cast<std::size_t>(c)])
                    << r << " " << c;
            }
        }
        // Cycles 0..4 have curves; the first, middle and last cycle are drawn, each with its
        // steps.
        auto* list = find<QListWidget>("ListAnCycles");
        ASSERT_EQ(list->count(), 5);
        int checked = 0;
        for (int k = 0; k < list->count(); ++k)
            checked += list->item(k)->checkState() == Qt::Checked;
        EXPECT_EQ(checked, 3);
        // Cycle 0 charges, cycles 2 and 3 charge and discharge; the final steps are no cycle
        // to draw first.
        EXPECT_EQ(find<QCustomPlot>("ChartAnDqDv")->graphCount(), 5);
        EXPECT_EQ(text("LblAnProblems"), "");
    };
    shows();
    if (const char* dir = std::getenv("VEZ_SCREENSHOT_DIR")) {
        dialog.grab().save(QString::fromUtf8(dir) + "/vez-analysis-dialog.png");
    }

    auto* source = find<QComboBox>("ComboBAnSrc");
    source->setCurrentIndex(kChannel1);
    emit source->activated(kChannel1);
    dialog.awaitWork();
    EXPECT_EQ(find<QTableWidget>("TableAnCycles")->rowCount(), 0);
    EXPECT_EQ(find<QCustomPlot>("ChartAnDqDv")->graphCount(), 0);

    script_->files.push_back(testPath("li-00000002.txt"));
    click("BtnAnFile");
    dialog.awaitWork();
    shows();
}

TEST_F(AnalysisDialogTest, ExportsTheCsvFilesIntoTheFolderChosen) {
    AnalysisDialog& dialog = openOnStoredFile();
    fs::create_directories(dir_ / "csv");
    script_->files.push_back(path("csv/li-points.csv"));
    click("BtnAnExport");
    dialog.awaitWork();
    for (const char* name : {"li-points.csv", "li-cycles.csv", "li-dqdv.csv", "li-dvdq.csv"}) {
        EXPECT_GT(fs::file_size(dir_ / "csv" / name), 0u) << name;
    }
    const auto shown = messages();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], "  CSV-файлы записаны: " + path("csv/li-points.csv") + " и еще 3.");
}

}  // namespace
}  // namespace vez::ui::test
