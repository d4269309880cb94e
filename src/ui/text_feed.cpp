/*
 * Compares a list with the count and the two end lines it remembers, then leaves the view alone,
 * appends the tail or sets the whole text.
 */
#include "ui/text_feed.h"

#include <QPlainTextEdit>
#include <QScrollBar>

#include "ui/widgets.h"

namespace vez::ui {
namespace {

QString joined(const LineList& lines, std::size_t from) {
    std::string text;
    std::size_t size = 0;
    for (std::size_t i = from; i < lines.size(); ++i) size += lines[i].size() + 1;
    text.reserve(size);
    for (std::size_t i = from; i < lines.size(); ++i) {
        if (i > from) text += '\n';
        text += lines[i];
    }
    return qs(text);
}

}  // namespace

bool TextFeed::continues(const LineList& lines) const {
    if (lines.size() < shown_) return false;
    // With 3 lines shown, lines[2] must still be the last one; the lines between are not compared.
    // A count of 0 is settled first, so front() is not called on an empty list.
    return shown_ == 0 || (lines.front() == first_ && lines[shown_ - 1] == last_);
}

void TextFeed::sync(const LineList& lines) {
    if (continues(lines) && lines.size() == shown_) return;
    QScrollBar* bar = view_->verticalScrollBar();
    // Read before the text changes, as new lines raise the maximum.
    const bool atEnd = bar->value() == bar->maximum();
    if (continues(lines) && shown_ > 0) {
        view_->appendPlainText(joined(lines, shown_));
    } else {
        view_->setPlainText(joined(lines, 0));
    }
    shown_ = lines.size();
    first_ = lines.empty() ? std::string() : lines.front();
    last_ = lines.empty() ? std::string() : lines.back();
    // A reader who scrolled back keeps the place; otherwise the newest line stays in view.
    if (atEnd) bar->setValue(bar->maximum());
}

}  // namespace vez::ui
