#pragma once
// The column titles above the result views. They scroll sideways with the view shown
// below them, so a title past the view's right edge comes into sight with its column.
// The label stays a child of the page, where assistive technology finds it by its name, and a
// mask keeps what it draws to the strip above the view.

#include <QMetaObject>
#include <QRect>
#include <string_view>

class QLabel;
class QWidget;

namespace vez::ui {

class LineListView;

class ViewHeading {
public:
    // The titles' label `name`, in a strip of the page at x, y, `width` wide.
    ViewHeading(QWidget* page, const char* name, std::string_view text, int x, int y, int width);

    // The view now shown below: the titles follow its sideways scrolling.
    void follow(LineListView* view);

private:
    void place();

    QRect strip_;
    QLabel* label_;
    LineListView* view_ = nullptr;
    QMetaObject::Connection scrolled_;
};

}  // namespace vez::ui
