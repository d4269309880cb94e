/*
 * Sets out two columns of result views with a block of choices beside them, and shows the views
 * the station has chosen. The constructor builds every view once, hidden, and ties each to a line
 * list of the station. A click stores the choice in the station and runs the callback; refresh
 * then reads the choice back and switches the widgets to it.
 */
#include "ui/results_tab.h"

#include <QRadioButton>

#include "recording/results_tab.h"
#include "ui/line_list_view.h"
#include "ui/view_heading.h"
#include "ui/widgets.h"

namespace vez::ui {
namespace {

constexpr int kViewsTop = 18;
constexpr int kRawWidth = 458;
// The columns stand 4 pixels apart: CLK starts at 458 + 4, the choices at 462 + 664 + 4 = 1130. A
// new width means new positions for what lies to its right.
constexpr int kClkX = 462;
constexpr int kClkWidth = 664;
constexpr int kChoicesX = 1130;
constexpr int kChoicePitch = 19;

// A view as wide as its lines or its heading, whichever is longer.
LineListView* resultView(QWidget* page, const QByteArray& name, int x, int w,
                         const LineList& lines, std::string_view heading) {
    auto* v = new LineListView(page);
    v->setObjectName(name);
    v->setGeometry(x, kViewsTop, w, 608);
    v->setLines(&lines);
    v->setMinimumColumns(heading.size());
    v->hide();
    return v;
}

}  // namespace

ResultsTab::ResultsTab(QWidget* page, Station& station, std::function<void()> afterCommand)
    : station_(station), afterCommand_(std::move(afterCommand)), page_(page) {
    rawHeading_ = std::make_unique<ViewHeading>(page, "Label_RAWNm", kRawViewHeading, 0, 2,
                                                kRawWidth);
    clkHeading_ = std::make_unique<ViewHeading>(page, "Label_CLKNm", kClkViewHeading, kClkX, 2,
                                                kClkWidth);
    for (int v = 0; v < kRawViews; ++v) {
        const auto vi = static_cast<std::size_t>(v);
        raw_[vi] = resultView(page, numberedName("MemoRAW", v), 0, kRawWidth,
                              station_.views.raw[vi].lines, kRawViewHeading);
    }
    for (int v = 0; v < kClkViews; ++v) {
        const auto vi = static_cast<std::size_t>(v);
        clk_[vi] = resultView(page, numberedName("MemoCLK", v), kClkX, kClkWidth,
                              station_.views.clk[vi], kClkViewHeading);
    }
    // The choices fill two columns of sixteen: k = 17 lands at x = 1130 + 42 = 1172 and y = 18 +
    // 19 = 37. Names count from 1, views from 0.
    for (int k = 0; k < kRawViews; ++k) {
        const QByteArray name = numberedName("RadioBRsltGrp", k + 1, 2);
        QRadioButton* r = radioButton(page, name.constData(), choiceCaption(k),
                                      kChoicesX + 42 * (k / 16), kViewsTop + kChoicePitch * (k % 16),
                                      40);
        // clicked answers the operator only, so the marks refresh sets do not run the command
        // again.
        QObject::connect(r, &QRadioButton::clicked, [this, k] {
            chooseResultView(station_, k);
            afterCommand_();
        });
        choices_[static_cast<std::size_t>(k)] = r;
    }
}

// Defined here because the unique_ptr members need the whole ViewHeading, which the header only
// declares.
ResultsTab::~ResultsTab() = default;

void ResultsTab::applyLayout(const WindowLayout& layout) {
    for (LineListView* v : raw_) v->resize(v->width(), layout.resultViewHeight);
    for (LineListView* v : clk_) v->resize(v->width(), layout.resultViewHeight);
}

void ResultsTab::refresh() {
    const ResultsTabView v = resultsTabView(station_);
    for (int k = 0; k < kRawViews; ++k) {
        QRadioButton* r = choices_[static_cast<std::size_t>(k)];
        r->setVisible(v.choiceVisible[static_cast<std::size_t>(k)]);
        setChecked(r, k == v.chosen);
    }
    // Drawing costs only the lines in sight, so only the views in sight are kept up.
    if (!page_->isVisible()) return;
    for (int k = 0; k < kRawViews; ++k) {
        LineListView* view = raw_[static_cast<std::size_t>(k)];
        view->setVisible(k == v.rawView);
        if (k != v.rawView) continue;
        // The heading follows the view after its lines are brought up to date.
        view->sync();
        rawHeading_->follow(view);
    }
    for (int k = 0; k < kClkViews; ++k) {
        LineListView* view = clk_[static_cast<std::size_t>(k)];
        view->setVisible(k == v.clkView);
        if (k != v.clkView) continue;
        view->sync();
        clkHeading_->follow(view);
    }
}

}  // namespace vez::ui
