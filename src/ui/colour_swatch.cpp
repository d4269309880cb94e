/*
 * A framed label that shows a colour given as a BGR integer and runs its owner's callback on a
 * left press.
 */
#include "ui/colour_swatch.h"

#include <QMouseEvent>

#include "ui/widgets.h"

namespace vez::ui {

ColourSwatch::ColourSwatch(QWidget* parent, const char* name, int x, int y, int w, int h,
                           std::function<void()> onClick)
    : QLabel(parent), onClick_(std::move(onClick)) {
    setObjectName(name);
    setGeometry(x, y, w, h);
    setFrameShape(QFrame::Box);
    setCursor(Qt::PointingHandCursor);
}

void ColourSwatch::setColour(int bgr) { setBackground(this, fromBgr(bgr)); }

void ColourSwatch::mousePressEvent(QMouseEvent* event) {
    // Calling an empty std::function throws, so onClick_ is tested first.
    if (event->button() == Qt::LeftButton && onClick_) onClick_();
    QLabel::mousePressEvent(event);
}

}  // namespace vez::ui
