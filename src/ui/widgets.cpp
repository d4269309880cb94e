/*
 * Creates named controls at fixed positions and copies view values into them. The builders give
 * each new control to its parent, which owns it, and pass it through place() for its name and
 * geometry. The setters compare first and return when nothing differs; those for controls with
 * change signals also block them during the write. Flow does the placing for lines whose widths
 * are known only at run time: caption() and add() both start at x_ and move it on.
 */
#include "ui/widgets.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>

namespace vez::ui {
namespace {

template <class W>
W* place(W* w, const char* name, int x, int y, int width, int height) {
    w->setObjectName(name);
    w->setGeometry(x, y, width, height);
    return w;
}

}  // namespace

QColor textColour(TextColour colour) {
    switch (colour) {
        case TextColour::Green: return QColor(0, 0x80, 0);
        case TextColour::Magenta: return QColor(0xFF, 0, 0xFF);
        case TextColour::Red: return QColor(0xFF, 0, 0);
        // Black leaves the switch, so a value outside the enumeration ends up black too.
        case TextColour::Black: break;
    }
    return QColor(0, 0, 0);
}

QColor markColour(FieldMark mark) {
    switch (mark) {
        case FieldMark::Invalid: return QColor(255, 175, 175);
        case FieldMark::Optional: return QColor(255, 255, 0);
        case FieldMark::Window: break;
    }
    return QColor(255, 255, 255);
}

// Red is the lowest byte: 0xFF8000 gives red 0, green 128, blue 255.
QColor fromBgr(int bgr) { return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF); }

QFont fixedFont() {
    QFont f("Courier New", 8);
    f.setStyleHint(QFont::Monospace);
    f.setFixedPitch(true);
    return f;
}

TextMeasure labelMeasure() {
    return [](std::string_view text) {
        // The default font is taken at each call, so a changed application font counts at once.
        return QFontMetrics(QFont()).horizontalAdvance(qs(text));
    };
}

QGroupBox* groupBox(QWidget* parent, const char* name, std::string_view title, int x, int y,
                    int w, int h) {
    return place(new QGroupBox(qs(title), parent), name, x, y, w, h);
}

QLabel* label(QWidget* parent, const char* name, std::string_view text, int x, int y, int w,
              int h) {
    auto* l = new QLabel(qs(text), parent);
    // A negative width asks for the text's own width, which must be known before place() sets the
    // geometry.
    if (w < 0) w = l->sizeHint().width();
    return place(l, name, x, y, w, h);
}

QLineEdit* lineEdit(QWidget* parent, const char* name, int x, int y, int w, int maxLength) {
    auto* e = place(new QLineEdit(parent), name, x, y, w, 21);
    e->setMaxLength(maxLength);
    return e;
}

QComboBox* comboBox(QWidget* parent, const char* name, int x, int y, int w) {
    auto* c = place(new QComboBox(parent), name, x, y, w, 21);
    c->setMaxVisibleItems(20);
    return c;
}

QPushButton* button(QWidget* parent, const char* name, std::string_view text, int x, int y, int w,
                    int h) {
    return place(new QPushButton(qs(text), parent), name, x, y, w, h);
}

QCheckBox* checkBox(QWidget* parent, const char* name, std::string_view text, int x, int y,
                    int w) {
    return place(new QCheckBox(qs(text), parent), name, x, y, w, 19);
}

QRadioButton* radioButton(QWidget* parent, const char* name, std::string_view text, int x, int y,
                          int w) {
    return place(new QRadioButton(qs(text), parent), name, x, y, w, 19);
}

void setText(QLabel* label, std::string_view text) {
    const QString t = qs(text);
    if (label->text() != t) label->setText(t);
}

void setText(QLineEdit* edit, std::string_view text) {
    const QString t = qs(text);
    // Setting the text puts the cursor at the end, so an equal text must not be written again
    // while someone types.
    if (edit->text() == t) return;
    const QSignalBlocker block(edit);
    edit->setText(t);
}

void setIndex(QComboBox* combo, int index) {
    if (combo->currentIndex() == index) return;
    const QSignalBlocker block(combo);
    // An index past the end shows no choice: with 8 items, 8 becomes -1. The blocked signal keeps
    // a listener from storing that -1.
    combo->setCurrentIndex(index < combo->count() ? index : -1);
}

void setChecked(QAbstractButton* button, bool checked) {
    if (button->isChecked() == checked) return;
    const QSignalBlocker block(button);
    button->setChecked(checked);
}

void setColour(QLabel* label, TextColour colour) {
    const QColor c = textColour(colour);
    QPalette p = label->palette();
    if (p.color(QPalette::WindowText) == c) return;
    p.setColor(QPalette::WindowText, c);
    label->setPalette(p);
}

void setBackground(QWidget* widget, const QColor& colour) {
    QPalette p = widget->palette();
    const QPalette::ColorRole role = widget->backgroundRole();
    // The colour alone is not enough: without autoFillBackground the widget might not paint it.
    if (p.color(role) == colour && widget->autoFillBackground()) return;
    p.setColor(role, colour);
    widget->setPalette(p);
    widget->setAutoFillBackground(true);
}

void setMark(QWidget* field, FieldMark mark) {
    const QColor c = markColour(mark);
    QPalette p = field->palette();
    // Active stands for both groups, as they are written together below.
    if (p.color(QPalette::Active, QPalette::Base) == c) return;
    // A closed drop-down list paints its face with the button colour in this style.
    const QColor face = mark == FieldMark::Window ? QPalette().color(QPalette::Button) : c;
    // Only a field that can be edited is marked: a disabled one keeps the style's disabled
    // look, as every other disabled control does.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(group, QPalette::Base, c);
        p.setColor(group, QPalette::Button, face);
    }
    field->setPalette(p);
}

QLabel* Flow::caption(const char* name, std::string_view text, QWidget* buddy) {
    QLabel* l = label(parent_, name, text, x_, y_ + 3);
    l->setBuddy(buddy);
    // With x_ at 10, a caption 50 wide puts the next control at 64; a control 40 wide then moves
    // x_ to 110.
    x_ += l->width() + 4;
    return l;
}

void Flow::place(QWidget* widget) {
    // Uses the width as it is now, so a control must have its final width before add().
    widget->move(x_, y_);
    x_ += widget->width() + 6;
}

}  // namespace vez::ui
