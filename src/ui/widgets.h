#pragma once
// Small helpers the tabs share to build controls at their design positions and to
// copy view-model values into them without disturbing what did not change.

#include <QByteArray>
#include <QColor>
#include <QString>
#include <string>
#include <string_view>

#include "link/mode_names.h"
#include "program/quantities.h"
#include "program/text_format.h"

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QFont;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QWidget;

namespace vez::ui {

inline QString qs(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}
inline std::string utf8(const QString& text) { return text.toStdString(); }

// The names of numbered controls: numberedName("RadioBRsltGrp", 3, 2) is "RadioBRsltGrp03",
// numberedName("B_Ch", 3, 1, "Stop") is "B_Ch3Stop".
inline QByteArray numberedName(const char* prefix, int number, int digits = 1,
                               const char* suffix = "") {
    return prefix + QByteArray::number(number).rightJustified(digits, '0') + suffix;
}

QColor textColour(TextColour colour);
// The field marks: light red, yellow, or the window colour.
QColor markColour(FieldMark mark);
// A colour packed blue-green-red, as the settings keep colours.
QColor fromBgr(int bgr);

// The fixed-pitch font of the result views and their headings.
QFont fixedFont();
// Text widths in the window's font, for shortening paths to fit a label.
TextMeasure labelMeasure();

QGroupBox* groupBox(QWidget* parent, const char* name, std::string_view title, int x, int y,
                    int w, int h);
QLabel* label(QWidget* parent, const char* name, std::string_view text, int x, int y, int w = -1,
              int h = 17);
QLineEdit* lineEdit(QWidget* parent, const char* name, int x, int y, int w, int maxLength);
QComboBox* comboBox(QWidget* parent, const char* name, int x, int y, int w);
QPushButton* button(QWidget* parent, const char* name, std::string_view text, int x, int y, int w,
                    int h = 25);
QCheckBox* checkBox(QWidget* parent, const char* name, std::string_view text, int x, int y, int w);
QRadioButton* radioButton(QWidget* parent, const char* name, std::string_view text, int x, int y,
                          int w);

// Each setter changes the widget only when the value differs, without firing its
// change signals, so a refresh neither moves a cursor nor feeds itself back.
void setText(QLabel* label, std::string_view text);
void setText(QLineEdit* edit, std::string_view text);
void setIndex(QComboBox* combo, int index);
void setChecked(QAbstractButton* button, bool checked);
void setColour(QLabel* label, TextColour colour);
void setBackground(QWidget* widget, const QColor& colour);
void setMark(QWidget* field, FieldMark mark);

// Lays controls out left to right on one line of a group: each goes where the last
// one ended, so captions of any width never overlap their fields.
class Flow {
public:
    Flow(QWidget* parent, int x, int y) : parent_(parent), x_(x), y_(y) {}
    // A caption naming `buddy`, which follows it.
    QLabel* caption(const char* name, std::string_view text, QWidget* buddy = nullptr);
    // Places a built control at the cursor (its own width) and moves past it.
    template <class W>
    W* add(W* widget) {
        place(widget);
        return widget;
    }
    void skip(int pixels) { x_ += pixels; }
    int x() const { return x_; }

private:
    void place(QWidget* widget);
    QWidget* parent_;
    int x_, y_;
};

}  // namespace vez::ui
