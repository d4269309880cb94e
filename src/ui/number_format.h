#pragma once
// Numbers drawn and typed with "." whatever the system locale, which Qt adopts when its
// application object is made: for the window and for vezctl's pictures alike.

#include <QLocale>
#include <clocale>

namespace vez::ui {

// After the QApplication is made and before any widget: widgets take the default locale
// when they are made.
inline void pinNumberFormat() {
    std::setlocale(LC_NUMERIC, "C");
    QLocale::setDefault(QLocale::c());
}

}  // namespace vez::ui
