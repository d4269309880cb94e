#pragma once
// Drops typed characters a field does not accept; pasted text is left to validation.

#include <QObject>

namespace vez::ui {

class KeyFilter : public QObject {
public:
    using Accepts = bool (*)(char32_t);
    KeyFilter(QObject* parent, Accepts accepts) : QObject(parent), accepts_(accepts) {}
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Accepts accepts_;
};

}  // namespace vez::ui
