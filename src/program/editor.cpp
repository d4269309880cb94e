/*
 * Moves programs between the per-channel store and the one set of controls, and works out from the
 * station what those controls show. Changing channel stores the controls into the old channel,
 * loads the new one's program and refreshes. The `switching` flag is up meanwhile, so a scheme
 * choice made during the load only records its value and starts no refresh of its own.
 */
#include "program/editor.h"

#include "core/device_model.h"
#include "program/groups.h"
#include "program/step_prepare.h"

namespace vez {
namespace {

// A smaller analyzer: the editor and the result view leave channels it does not have,
// and the group of its last real channel stays closed by making the first missing
// channel a master.
void fallBackToModel(Station& station, int count, const TextMeasure& measure) {
    if (count < 1 || count >= kChannels) return;
    if (station.programSet.selected >= count) {
        if (station.programSet.selected == count) station.editor.controls.master = true;
        // This refreshes in turn and so enters this function again; it goes no deeper because the
        // selection is then below `count`.
        selectChannel(station, count - 1, measure);
    }
    // Stored files and previous cycles (choices past the channels) stay where they are.
    int& shown = station.views.shownGroup;
    if (shown >= count && shown < kChannels) shown = count - 1;
    station.programSet.programs[count].master = true;
}

bool isIdle(const Station& station, int channel) {
    return station.channels[channel].mode == kModeIdle;
}

// Puts the channel's program into the controls and re-evaluates them.
void finishSwitch(Station& station, const TextMeasure& measure) {
    showProgram(station, station.programSet.selected);
    refreshEditor(station, measure);
    // Set after the refresh, which could otherwise use the request up at once; the scheme group
    // returns when a later evaluation reaches that check.
    station.editor.showScheme = true;
    station.editor.switching = false;
}

}  // namespace

void showProgram(Station& station, int channel) {
    station.editor.controls = station.programSet.programs[channel];
}

// The names are moved out before the whole-struct assignment overwrites them and put back after
// it, so a field added to TestProgram is copied without a change here.
void copyEditedForm(const TestProgram& from, TestProgram& to) {
    std::string raw = std::move(to.rawFileName), clk = std::move(to.clkFileName);
    to = from;
    to.rawFileName = std::move(raw);
    to.clkFileName = std::move(clk);
}

void storeEditor(Station& station, int channel) {
    copyEditedForm(station.editor.controls, station.programSet.programs[channel]);
}

EditorView refreshEditor(Station& station, const TextMeasure& measure) {
    const int count = modelChannels(station.device.deviceType);
    fallBackToModel(station, count, measure);

    ProgramEditorState& ed = station.editor;
    ProgramSet& set = station.programSet;
    const int c = set.selected;
    const bool link = station.device.linkUp;
    EditorView view;
    view.selectedChannel = c;
    view.channelsEnabled = station.requests.programRepeats <= 0;

    // The first channel has no previous one to join, so the controls and the store are both forced
    // to master.
    if (c == 0) ed.controls.master = set.programs[0].master = true;
    const bool slaveChecked = !ed.controls.master;
    view.masterChecked = ed.controls.master;
    // Channel c - 1 is looked at only for a slave, and channel 0 was just made a master, so the
    // index cannot go below 0.
    view.masterEnabled = link && isIdle(station, c) && (!slaveChecked || isIdle(station, c - 1));
    view.slaveEnabled = link && isIdle(station, c) && c != 0 && isIdle(station, c - 1);

    station.requests.schemeMask = schemeMask(set);
    // Must come before editingAllowed(), which reads the groupIdle values computed here.
    computeGroups(station);

    bool ready = false;
    bool ok = true;
    for (int s = 0; s < kSteps; ++s) {
        // The call stands left of `&&` so that it is never skipped: the rows after a bad step are
        // still prepared.
        ok = prepareStep(station, c, s, view.rows) && ok;
        // A program whose steps all have type 0 is not ready, even when each of them passes.
        ready = ready || ed.controls.steps[s].typeIndex != 0;
    }
    ready = ready && ok;

    view.saveEnabled = ed.controls.master;
    view.programFieldsEnabled = editingAllowed(station, c);
    view.likePreviousEnabled = view.programFieldsEnabled && c != 0;
    // Called first for the same reason: the marks are filled in even when the steps have already
    // failed.
    ready = prepareProgramHeader(station, c, view.marks) && ready;
    view.startEnabled = ready;

    view.rawFileLabel = shortenPath(set.programs[c].rawFileName, kRawLabelWidth, measure);
    view.clkFileLabel = shortenPath(set.programs[c].clkFileName, kClkLabelWidth, measure);
    view.programFileLabel = ed.programFileLabel;

    view.channelGroupVisible = count > 0;
    for (int k = 0; k < kChannels; ++k) {
        view.channelVisible[k] = channelOffered(k, station.device.deviceType);
    }
    // A one-time request: it is used up here, and the group then stays shown until a command hides
    // it. With no channels it keeps waiting.
    if (count > 0 && ed.showScheme) {
        ed.schemeGroupShown = true;
        ed.showScheme = false;
    }
    view.schemeGroupVisible = count > 0 && ed.schemeGroupShown;
    return view;
}

void selectChannel(Station& station, int channel, const TextMeasure& measure) {
    ProgramEditorState& ed = station.editor;
    ed.switching = true;
    ed.schemeGroupShown = false;
    // Must run before `selected` changes, or the old channel's controls would be written over the
    // new channel's program.
    storeEditor(station, station.programSet.selected);
    station.programSet.selected = channel;
    if (channel == 0) station.programSet.programs[0].master = true;
    ed.protectionOff = false;
    ed.programFileLabel.clear();
    finishSwitch(station, measure);
}

void chooseScheme(Station& station, bool master, const TextMeasure& measure) {
    ProgramEditorState& ed = station.editor;
    ed.schemeGroupShown = false;
    ed.controls.master = master;
    // Written to the store as well, because the groups and the mask are built from the stored
    // flags, not from the controls.
    station.programSet.programs[station.programSet.selected].master = master;
    if (ed.switching) return;  // a program is being shown; its caller refreshes
    refreshEditor(station, measure);
    ed.showScheme = true;
}

void copyPreviousProgram(Station& station, bool confirmed, const TextMeasure& measure) {
    ProgramSet& set = station.programSet;
    const int c = set.selected;
    if (c == 0) return;
    ProgramEditorState& ed = station.editor;
    ed.switching = true;
    ed.schemeGroupShown = false;
    if (confirmed) {
        // The scheme stays the channel's own: copying from the first channel, a master, onto a
        // slave second channel leaves the second a slave.
        const bool master = set.programs[c].master;
        copyEditedForm(set.programs[c - 1], set.programs[c]);
        set.programs[c].master = master;
    }
    // Also after Cancel: whatever was typed since the last store gives way.
    ed.programFileLabel.clear();
    finishSwitch(station, measure);
}

}  // namespace vez
