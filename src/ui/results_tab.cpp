#include "ui/results_tab.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QRadioButton>

#include "recording/results_tab.h"
#include "ui/text_feed.h"
#include "ui/widgets.h"

namespace vez::ui {
namespace {

constexpr int kViewsTop = 18;
constexpr int kRawWidth = 458;
constexpr int kClkX = 462;
constexpr int kClkWidth = 676;
constexpr int kChoicesX = 1142;
constexpr int kChoicePitch = 19;

QPlainTextEdit* resultView(QWidget* page, const QByteArray& name, int x, int w) {
    auto* v = new QPlainTextEdit(page);
    v->setObjectName(name);
    v->setGeometry(x, kViewsTop, w, 608);
    v->setFont(fixedFont());
    v->setReadOnly(true);
    v->setLineWrapMode(QPlainTextEdit::NoWrap);
    v->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    v->setUndoRedoEnabled(false);
    v->hide();
    return v;
}

}  // namespace

ResultsTab::ResultsTab(QWidget* page, Station& station, std::function<void()> afterCommand)
    : station_(station), afterCommand_(std::move(afterCommand)) {
    QLabel* rawHead = label(page, "Label_RAWNm", "", 4, 2, kRawWidth - 4);
    QLabel* clkHead = label(page, "Label_CLKNm", "", kClkX + 4, 2, kClkWidth - 4);
    for (QLabel* l : {rawHead, clkHead}) l->setFont(fixedFont());
    setText(rawHead, kRawViewHeading);
    setText(clkHead, kClkViewHeading);

    for (int v = 0; v < kRawViews; ++v) {
        raw_[static_cast<std::size_t>(v)] = std::make_unique<TextFeed>(
            resultView(page, "MemoRAW" + QByteArray::number(v), 0, kRawWidth));
    }
    for (int v = 0; v < kClkViews; ++v) {
        clk_[static_cast<std::size_t>(v)] = std::make_unique<TextFeed>(
            resultView(page, "MemoCLK" + QByteArray::number(v), kClkX, kClkWidth));
    }
    for (int k = 0; k < kRawViews; ++k) {
        const QByteArray name = "RadioBRsltGrp" + QByteArray::number(k + 1).rightJustified(2, '0');
        QRadioButton* r = radioButton(page, name.constData(), choiceCaption(k),
                                      kChoicesX + 36 * (k / 16), kViewsTop + kChoicePitch * (k % 16),
                                      36);
        QObject::connect(r, &QRadioButton::clicked, [this, k] {
            chooseResultView(station_, k);
            afterCommand_();
        });
        choices_[static_cast<std::size_t>(k)] = r;
    }
}

ResultsTab::~ResultsTab() = default;

void ResultsTab::applyLayout(const WindowLayout& layout) {
    for (auto& f : raw_) f->view()->resize(f->view()->width(), layout.resultViewHeight);
    for (auto& f : clk_) f->view()->resize(f->view()->width(), layout.resultViewHeight);
}

void ResultsTab::refresh() {
    const ResultsTabView v = resultsTabView(station_);
    for (int k = 0; k < kRawViews; ++k) {
        QRadioButton* r = choices_[static_cast<std::size_t>(k)];
        r->setVisible(v.choiceVisible[static_cast<std::size_t>(k)]);
        setChecked(r, k == v.chosen);
    }
    // Only the views in sight are fed; a hidden one catches up when it is chosen.
    for (int k = 0; k < kRawViews; ++k) {
        TextFeed& f = *raw_[static_cast<std::size_t>(k)];
        f.view()->setVisible(k == v.rawView);
        if (k == v.rawView) f.sync(station_.views.raw[static_cast<std::size_t>(k)].lines);
    }
    for (int k = 0; k < kClkViews; ++k) {
        TextFeed& f = *clk_[static_cast<std::size_t>(k)];
        f.view()->setVisible(k == v.clkView);
        if (k == v.clkView) f.sync(station_.views.clk[static_cast<std::size_t>(k)]);
    }
}

}  // namespace vez::ui
