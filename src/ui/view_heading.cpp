#include "ui/view_heading.h"

#include <QLabel>
#include <QRegion>
#include <QScrollBar>

#include "ui/line_list_view.h"
#include "ui/widgets.h"

namespace vez::ui {

ViewHeading::ViewHeading(QWidget* page, const char* name, std::string_view text, int x, int y,
                         int width) {
    label_ = label(page, name, text, x, y);
    label_->setFont(fixedFont());
    label_->adjustSize();  // the whole text; the mask shows what fits
    strip_ = QRect(x, y, width, label_->height());
    label_->setMask(QRegion(0, 0, width, label_->height()));
}

void ViewHeading::follow(LineListView* view) {
    if (view == view_) return;
    QObject::disconnect(scrolled_);
    view_ = view;
    scrolled_ = QObject::connect(view->horizontalScrollBar(), &QScrollBar::valueChanged,
                                 [this] { place(); });
    place();
}

// The label goes where the view's text begins; the mask is the strip, seen from the label.
void ViewHeading::place() {
    const int x = view_->x() + view_->textLeft();
    label_->move(x, strip_.y());
    label_->setMask(QRegion(strip_.x() - x, 0, strip_.width(), strip_.height()));
}

}  // namespace vez::ui
