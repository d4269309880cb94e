#pragma once
// Keeps a read-only text view in step with a growing list of lines: new lines are
// appended, and the whole text is set again only when the list was replaced.

#include <cstddef>
#include <string>

#include "core/recording_state.h"

class QPlainTextEdit;

namespace vez::ui {

class TextFeed {
public:
    explicit TextFeed(QPlainTextEdit* view) : view_(view) {}
    void sync(const LineList& lines);
    QPlainTextEdit* view() const { return view_; }

private:
    bool continues(const LineList& lines) const;

    QPlainTextEdit* view_;
    std::size_t shown_ = 0;
    // The first and the last line shown: a list that no longer holds them there was
    // replaced (cleared at a start, loaded from another file).
    std::string first_, last_;
};

}  // namespace vez::ui
