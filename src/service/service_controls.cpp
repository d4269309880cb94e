/*
 * Derives the state of the service controls from the station's data alone and changes nothing. The
 * flags are built mainly from three facts: whether the service is unlocked, whether a run is open
 * and whether the automatic mode is chosen.
 */
#include "service/service_controls.h"

#include "link/switch_link.h"
#include "service/service_run.h"

namespace vez {

ServiceControlsView serviceControlsView(const Station& station) {
    const ServiceRun& run = station.serviceRun;
    const ServiceOptions& o = station.service;
    const bool unlocked = run.serviceUnlocked;
    const bool idle = !run.open();
    const bool automatic = run.automaticChosen;
    ServiceControlsView v;
    v.passwordEnabled = station.device.linkUp && !run.calibrationRunning;
    v.unlocked = unlocked;
    v.calibrationProgress = unlocked && automatic && run.calibrationChosen;
    v.verificationProgress = unlocked && automatic && !run.calibrationChosen;
    v.startEnabled = unlocked && startAllowed(station);
    v.abortEnabled = !idle;
    v.switchManual = o.useSwitch && !automatic;
    // Left empty only while a calibration runs with autoConnect off; during a verification run, or
    // with autoConnect on, it is still filled in.
    if (!run.calibrationRunning || station.switchConnection.autoConnect) {
        v.switchConnection = switchControlsView(station);
    }
    v.autoEnabled = unlocked && o.useMeter && o.useSupply && o.useSwitch && idle;
    v.calibrationEnabled = unlocked && idle;
    v.verificationEnabled = idle;
    v.manualEnabled = idle;
    v.report = unlocked && automatic;
    v.reportSave = !station.serviceReport.lines.empty();
    v.selectionsEnabled = idle;
    return v;
}

}  // namespace vez
