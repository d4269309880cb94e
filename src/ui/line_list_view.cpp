/*
 * Draws the visible part of a list it does not own, using scroll bars as the only record of
 * position: the vertical one counts lines, the horizontal one pixels. The owner changes the list
 * and then calls sync(), which compares it with the remembered size and first line, measures only
 * the added lines and resets the ranges. A view standing at its end stays there through growth and
 * resizing; one scrolled back keeps its place.
 */
#include "ui/line_list_view.h"

#include <QPainter>
#include <QScrollBar>

#include "ui/widgets.h"

namespace vez::ui {
namespace {

constexpr int kMargin = 4;

// Characters, not bytes: the lines are UTF-8 and may hold Cyrillic.
std::size_t characters(const std::string& s) {
    std::size_t n = 0;
    // Bytes of the form 10xxxxxx continue a character and are not counted: "Ф1" is the three bytes
    // D0 A4 31 and gives 2.
    for (unsigned char c : s) n += (c & 0xC0) != 0x80;
    return n;
}

}  // namespace

LineListView::LineListView(QWidget* parent) : QAbstractScrollArea(parent) {
    setFont(fixedFont());
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    setFocusPolicy(Qt::StrongFocus);
}

int LineListView::lineHeight() const { return fontMetrics().height(); }
int LineListView::charWidth() const { return std::max(1, fontMetrics().horizontalAdvance('0')); }

int LineListView::visibleLineCount() const {
    // Whole lines only, and at least one however small the viewport: a height of 100 with lines of
    // 16 gives (100 - 4) / 16 = 6.
    return std::max(1, (viewport()->height() - kMargin) / lineHeight());
}

std::size_t LineListView::firstVisibleLine() const {
    return static_cast<std::size_t>(verticalScrollBar()->value());
}

// Leaves the lines unmeasured: with shown_ at 0, the next sync() goes through the whole list.
void LineListView::setLines(const LineList* lines) {
    lines_ = lines;
    shown_ = 0;
    widest_ = 0;
    first_.clear();
    updateRanges();
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
    viewport()->update();
}

void LineListView::sync() {
    if (!lines_) return;
    const LineList& lines = *lines_;
    // Growth at the end keeps the first line, so a shorter list or a different first line is taken
    // as a new list and measured again from the start.
    const bool replaced =
        lines.size() < shown_ || (!lines.empty() && shown_ > 0 && lines.front() != first_);
    if (!replaced && lines.size() == shown_) return;
    QScrollBar* bar = verticalScrollBar();
    // Read before the ranges change; afterwards the larger maximum would make a view at the end
    // look scrolled back.
    const bool atEnd = bar->value() == bar->maximum();
    if (replaced) {
        shown_ = 0;
        widest_ = 0;
    }
    // A line has no more characters than bytes, so most lines are passed over uncounted.
    for (std::size_t i = shown_; i < lines.size(); ++i) {
        if (lines[i].size() > widest_) widest_ = std::max(widest_, characters(lines[i]));
    }
    shown_ = lines.size();
    first_ = lines.empty() ? std::string() : lines.front();
    updateRanges();
    if (atEnd || replaced) bar->setValue(bar->maximum());
    viewport()->update();
}

void LineListView::setMinimumColumns(std::size_t characters) {
    minimumColumns_ = characters;
    updateRanges();
}

int LineListView::textLeft() const {
    return viewport()->x() + kMargin - horizontalScrollBar()->value();
}

void LineListView::updateRanges() {
    const int total = static_cast<int>(lineCount());
    QScrollBar* v = verticalScrollBar();
    // The value is the index of the top line: 100 lines with 6 in sight scroll from 0 to 94.
    v->setRange(0, std::max(0, total - visibleLineCount()));
    v->setPageStep(visibleLineCount());
    v->setSingleStep(1);
    QScrollBar* h = horizontalScrollBar();
    const auto columns = static_cast<int>(std::max(widest_, minimumColumns_));
    const int width = columns * charWidth() + 2 * kMargin;
    h->setRange(0, std::max(0, width - viewport()->width()));
    h->setPageStep(viewport()->width());
    h->setSingleStep(charWidth());
}

void LineListView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // Taken before updateRanges(), as in sync(), since a new height moves the maximum.
    const bool atEnd = verticalScrollBar()->value() == verticalScrollBar()->maximum();
    updateRanges();
    if (atEnd) verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

void LineListView::paintEvent(QPaintEvent*) {
    if (!lines_) return;
    QPainter painter(viewport());
    painter.setFont(font());
    painter.setPen(palette().color(QPalette::Text));
    const int h = lineHeight();
    const int ascent = fontMetrics().ascent();
    const int x = kMargin - horizontalScrollBar()->value();
    const std::size_t first = firstVisibleLine();
    // One line beyond the whole ones fills the strip at the bottom. The bound by the list's size
    // also covers a list that shrank before sync(): the loop then draws nothing past its end.
    const std::size_t end = std::min(lines_->size(), first + static_cast<std::size_t>(visibleLineCount()) + 1);
    // drawText() takes the baseline, hence the ascent on top of the margin.
    int y = kMargin / 2 + ascent;
    for (std::size_t i = first; i < end; ++i, y += h) painter.drawText(x, y, qs((*lines_)[i]));
}

}  // namespace vez::ui
