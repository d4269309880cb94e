#pragma once
// A read-only view of a list of lines in a fixed-pitch font, without wrapping. It draws
// only the lines in sight straight from the list, so a view of 100 000 lines costs no
// more to keep up to date than one of ten: nothing is copied into a text document.

#include <QAbstractScrollArea>
#include <cstddef>

#include "core/recording_state.h"

namespace vez::ui {

class LineListView : public QAbstractScrollArea {
public:
    explicit LineListView(QWidget* parent);

    // The list shown; it must outlive the view. Follows its end unless scrolled back.
    void setLines(const LineList* lines);
    // After the list changed: new scroll ranges, and a repaint when anything moved.
    void sync();
    // The view scrolls sideways at least this many characters wide, so that a heading as
    // long as that can be brought into sight however short the lines are.
    void setMinimumColumns(std::size_t characters);
    // Where the text's first column starts, in the view's coordinates, as scrolled.
    int textLeft() const;

    std::size_t lineCount() const { return lines_ ? lines_->size() : 0; }
    // The lines in sight, top to bottom.
    std::size_t firstVisibleLine() const;
    int visibleLineCount() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void updateRanges();
    int lineHeight() const;
    int charWidth() const;

    const LineList* lines_ = nullptr;
    std::size_t shown_ = 0;       // lines at the last sync
    std::size_t widest_ = 0;      // characters of the longest line
    std::size_t minimumColumns_ = 0;
    std::string first_;           // the first line at the last sync: a new one means a new list
};

}  // namespace vez::ui
