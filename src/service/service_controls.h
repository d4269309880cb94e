#pragma once
// What the service controls on "Настройки" show and allow, as the service tick sets them.

#include <optional>

#include "core/station.h"
#include "link/connection_control.h"

namespace vez {

struct ServiceControlsView {
    bool passwordEnabled = false;
    // The choices of modes, instruments and channels, the switch and instrument groups and
    // the coarse setter box.
    bool unlocked = false;
    bool calibrationProgress = false;
    bool verificationProgress = false;
    bool startEnabled = false;
    bool abortEnabled = false;
    bool switchManual = false;  // the switch's radio buttons
    // The switch connection controls; nothing while a calibration run keeps them as they are.
    std::optional<ConnectionControlsView> switchConnection;
    bool autoEnabled = false;
    bool calibrationEnabled = false;
    bool verificationEnabled = false;
    bool manualEnabled = false;
    bool report = false;
    bool reportSave = false;
    // The coarse setter box, the channel and instrument boxes and the switch's automatic
    // connection box.
    bool selectionsEnabled = false;
};

ServiceControlsView serviceControlsView(const Station& station);

}  // namespace vez
