#include "ui/view_heading.h"

#include <QLabel>
#include <QScrollBar>

#include "ui/line_list_view.h"
#include "ui/widgets.h"

namespace vez::ui {

ViewHeading::ViewHeading(QWidget* page, const char* name, std::string_view text, int x, int y,
                         int width) {
    strip_ = new QWidget(page);
    strip_->setObjectName(QByteArray(name) + "Strip");
    label_ = label(strip_, name, text, 0, 0);
    label_->setFont(fixedFont());
    label_->adjustSize();  // the whole text; the strip shows what fits
    strip_->setGeometry(x, y, width, label_->height());
}

void ViewHeading::follow(LineListView* view) {
    if (view == view_) return;
    QObject::disconnect(scrolled_);
    view_ = view;
    scrolled_ = QObject::connect(view->horizontalScrollBar(), &QScrollBar::valueChanged,
                                 [this] { place(); });
    place();
}

// The strip starts where the views do, so the label goes where their text begins.
void ViewHeading::place() { label_->move(view_->x() - strip_->x() + view_->textLeft(), 0); }

}  // namespace vez::ui
