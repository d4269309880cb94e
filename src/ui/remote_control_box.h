#pragma once
// "Разрешить удалённое управление" on the settings page: whether this workstation takes the lab's
// requests. Kept in its own small file beside Settings.bin, whose layout is fixed; off until the
// operator ticks it.

#include "control/remote_control.h"
#include "core/station.h"

class QCheckBox;
class QWidget;

namespace vez::ui {

class RemoteControlBox {
public:
    // After the settings are loaded: the box shows what the file beside them says.
    RemoteControlBox(QWidget* page, const Station& station, control::RemoteControl& control);

private:
    QCheckBox* box_;
};

}  // namespace vez::ui
