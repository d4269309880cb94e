#include "ui/key_filter.h"

#include <QKeyEvent>

namespace vez::ui {

bool KeyFilter::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    const QString text = key->text();
    // Keys without text (arrows, Home, Delete) and shortcuts pass; typed characters are judged.
    if (text.isEmpty() || key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) return false;
    const uint c = text.toUcs4().value(0);
    if (key->key() == Qt::Key_Backspace) return !accepts_(U'\b');
    return !accepts_(static_cast<char32_t>(c));
}

}  // namespace vez::ui
