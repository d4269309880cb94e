// Faults of the window found in use, each with the test that shows it: the report box, the
// access code, the result views' column titles and the look of disabled fields.

#include <QAccessible>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>

#include "core/access_code.h"
#include "held_comparisons.h"
#include "service/service_run.h"
#include "ui/line_list_view.h"
#include "window_fixture.h"

namespace vez::ui::test {
namespace {

constexpr int kResultsTab = 2, kSettingsTab = 4;

class WindowRegressionTest : public WindowTest {
protected:
    Station& station() { return window_->station(); }
    std::vector<std::string> memo() {
        std::vector<std::string> lines;
        const QString text = find<QPlainTextEdit>("Memo_ClRprt")->toPlainText();
        if (text.isEmpty()) return lines;
        for (const QString& line : text.split('\n')) lines.push_back(line.toStdString());
        return lines;
    }
    void saveScreenshot(QWidget* widget, const char* name) {
        if (const char* shots = std::getenv("VEZ_SCREENSHOTS")) {
            widget->grab().save(QString(shots) + "/" + name);
        }
    }
};

TEST_F(WindowRegressionTest, ReportBoxShowsTheNewRunAloneAfterAnAbortedOne) {
    open();
    messages();
    Station& s = station();
    s.device.linkUp = true;
    s.device.deviceType = 19;
    s.device.channelCount = 1;
    s.channels[0].mode = kModeIdle;
    s.service.channels[0] = true;
    s.serviceRun.serviceUnlocked = true;
    s.serviceRun.automaticChosen = true;

    // An aborted verification leaves its header of four lines in the box.
    startService(s, "01.02.2024 10:00:00");
    abortService(s);
    window_->TimerRdrTimer();
    ASSERT_EQ(memo(), s.serviceReport.lines);
    ASSERT_EQ(memo().size(), 4u);
    // A calibration's header has six: by the next refresh the new run has outgrown the box.
    s.serviceRun.calibrationChosen = true;
    startService(s, "01.02.2024 10:05:00");
    window_->TimerRdrTimer();
    EXPECT_EQ(memo(), s.serviceReport.lines);
    EXPECT_EQ(memo().at(1), "КАЛИБРОВКА");
}

// The comparison with a stored code takes a tenth of a second or more on purpose; held by
// the test, it shows that no keystroke waits for it, the 10 ms poll included.
TEST_F(WindowRegressionTest, TypingTheAccessCodeLeavesTheHashToAnotherThread) {
    vez::testing::HeldComparisons comparisons;
    WindowOptions options;
    options.accessCodeRunner = comparisons.runner();
    open(options);
    messages();
    station().service.accessCodeHash = hashAccessCode("4711");
    station().device.linkUp = true;  // the field takes the code while the analyzer is there
    find<QTabWidget>("PageControl")->setCurrentIndex(kSettingsTab);
    auto* field = find<QLineEdit>("EditPASSWORD");
    ASSERT_TRUE(field->isEnabled());

    QTest::keyClicks(field, "4711");
    window_->Timer_100HzTimer();
    EXPECT_EQ(comparisons.held.size(), 1u) << "a keystroke compared on the window's thread";
    EXPECT_FALSE(station().serviceRun.serviceUnlocked);
    EXPECT_FALSE(find("GroupB_ClMdSlct")->isVisible());

    // "4" is compared first, then the text as it stands, "4711"; the refresh shows the end.
    int comparisonsRun = 0;
    while (!comparisons.held.empty()) {
        comparisons.runOldest();
        ++comparisonsRun;
        window_->TimerRdrTimer();
    }
    EXPECT_EQ(comparisonsRun, 2);
    EXPECT_TRUE(station().serviceRun.serviceUnlocked);
    EXPECT_TRUE(find("GroupB_ClMdSlct")->isVisible());
}

// The CLK titles are wider than their view: they scroll sideways with it, so the last one
// comes into sight with its column.
TEST_F(WindowRegressionTest, ColumnTitlesScrollWithTheirView) {
    open();
    messages();
    station().views.clk[0] = {
        "      1  1DCC    600.0 3.5000  -500.0 0.1000 -500.000-1800.000 12.5000 0.1000 "
        "0.1000   0.500  98.5  95.0"};
    find<QTabWidget>("PageControl")->setCurrentIndex(kResultsTab);
    window_->TimerRdrTimer();
    saveScreenshot(find("TabSheetRslt"), "vez-results-titles-left.png");
    for (const auto& [viewName, headingName] :
         {std::pair{"MemoRAW0", "Label_RAWNm"}, std::pair{"MemoCLK0", "Label_CLKNm"}}) {
        auto* view = find<LineListView>(viewName);
        auto* heading = find<QLabel>(headingName);
        ASSERT_TRUE(view->isVisible()) << viewName;
        QScrollBar* bar = view->horizontalScrollBar();
        const int headingAtStart = heading->mapTo(window_.get(), QPoint(0, 0)).x();
        bar->setValue(bar->maximum());
        EXPECT_EQ(heading->mapTo(window_.get(), QPoint(0, 0)).x(),
                  headingAtStart - (bar->maximum() - bar->minimum()))
            << headingName << " scrolls with " << viewName;
        const int textEnd = heading->fontMetrics().horizontalAdvance(heading->text()) - 1;
        EXPECT_TRUE(heading->visibleRegion().contains(QPoint(textEnd, heading->height() / 2)))
            << headingName << ": the last title is out of sight";
    }
    saveScreenshot(find("TabSheetRslt"), "vez-results-titles-right.png");
}

// The interface that assistive technology reaches from the window, found by what it shows.
QAccessibleInterface* accessibleNamed(QAccessibleInterface* from, const QString& name) {
    if (!from) return nullptr;
    if (from->object() && from->object()->objectName() == name) return from;
    for (int k = 0; k < from->childCount(); ++k) {
        if (QAccessibleInterface* found = accessibleNamed(from->child(k), name)) return found;
    }
    return nullptr;
}

// Since the column titles scroll with their views, assistive technology no longer found the
// headings: each sat in a strip of its own, so the path of names by which a tool finds it from
// the window (as the AT-SPI bridge builds its id) had changed. Each is static text on the
// Results page again, named and read as what it shows, and seen.
TEST_F(WindowRegressionTest, ResultsHeadingsLostTheirAccessibleNamesAndTexts) {
    open();
    messages();
    find<QTabWidget>("PageControl")->setCurrentIndex(kResultsTab);
    window_->TimerRdrTimer();
    QAccessibleInterface* root = QAccessible::queryAccessibleInterface(window_.get());
    ASSERT_TRUE(root);
    for (const char* name : {"Label_RAWNm", "Label_CLKNm"}) {
        SCOPED_TRACE(name);
        QAccessibleInterface* heading = accessibleNamed(root, name);
        ASSERT_TRUE(heading);
        ASSERT_TRUE(heading->parent() && heading->parent()->object());
        EXPECT_EQ(heading->parent()->object()->objectName(), "TabSheetRslt");
        EXPECT_EQ(heading->role(), QAccessible::StaticText);
        EXPECT_EQ(heading->text(QAccessible::Name), find<QLabel>(name)->text());
        EXPECT_TRUE(heading->text(QAccessible::Name).contains("Cycle  Step"));
        EXPECT_FALSE(heading->state().invisible);
    }
}

TEST_F(WindowRegressionTest, DisabledFieldsLookDisabledLikeEveryOtherDisabledControl) {
    open();
    messages();
    saveScreenshot(find("TabSheetPrg"), "vez-program-disabled.png");
    // The background of a line edit that nothing marks, disabled, beside each field.
    const auto background = [](QWidget* w) {
        return w->grab().toImage().pixelColor(w->width() - 5, w->height() / 2).name().toStdString();
    };
    for (const char* name :
         {"Edit_ClkSt", "EditUObjMn", "EditUObjMx", "EditIChMx", "EditIDChMx", "EditdU"}) {
        auto* field = find<QLineEdit>(name);
        ASSERT_FALSE(field->isEnabled()) << name << " is disabled until the analyzer answers";
        QLineEdit plain(field->parentWidget());
        plain.setGeometry(field->geometry());
        plain.setEnabled(false);
        EXPECT_EQ(background(field), background(&plain)) << name;
        EXPECT_NE(background(field), "#ffffff") << name;
    }
}

}  // namespace
}  // namespace vez::ui::test
