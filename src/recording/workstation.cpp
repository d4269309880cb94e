/*
 * Brings the station up in a fixed order, hooks first and the ready mark last, and puts it away at
 * close.
 */
#include "recording/workstation.h"

#include "core/settings_file.h"
#include "program/editor.h"
#include "recording/checkpoint.h"
#include "recording/result_files.h"
#include "recording/test_commands.h"

namespace vez {

void startWorkstation(Station& station, const std::string& settingsDir) {
    installRecording(station);
    // The settings save reads the editor's controls into the selected program first.
    station.hooks.storeEditor = [](Station& s) { storeEditor(s, s.programSet.selected); };
    applyDesignDefaults(station);
    loadSettings(station, settingsDir);
    restoreRecording(station);
    // A settings save reads the controls back into the selected program, so they are filled once
    // that program is loaded.
    showProgram(station, station.programSet.selected);
    station.app.ready = true;
}

void closeWorkstation(Station& station) {
    closeAllResultFiles(station);
    saveSettings(station);
}

}  // namespace vez
