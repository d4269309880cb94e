#include "ui/remote_control_box.h"

#include <QCheckBox>

#include "control/remote_allowed.h"
#include "ui/widgets.h"

namespace vez::ui {

RemoteControlBox::RemoteControlBox(QWidget* page, const Station& station,
                                   control::RemoteControl& control) {
    const std::string dir = station.app.settingsDir;
    control.allowed = control::readRemoteAllowed(dir);
    box_ = checkBox(page, "CheckBoxRemoteControl", "Разрешить удалённое управление", 8, 585, 300);
    setChecked(box_, control.allowed);
    // As the file says: a change that could not be saved goes back in the box.
    QObject::connect(box_, &QCheckBox::toggled, [this, dir, &control](bool on) {
        if (control::writeRemoteAllowed(dir, on)) {
            control.allowed = on;
        } else {
            setChecked(box_, control.allowed);
        }
    });
}

}  // namespace vez::ui
