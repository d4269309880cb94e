/*
 * Turns the stored choice of result view into what the tab shows, and stores a new choice.
 * resultsTabView works everything out afresh from shownGroup and the device type, so a click only
 * has to change shownGroup.
 */
#include "recording/results_tab.h"

#include <string>

#include "core/device_model.h"
#include "core/settings_file.h"

namespace vez {

std::string choiceCaption(int choice) {
    if (choice < 8) return "К" + std::to_string(choice + 1);
    if (choice < 16) return "Ф" + std::to_string(choice - 7);
    return std::to_string(choice);
}

ResultsTabView resultsTabView(const Station& station) {
    ResultsTabView view;
    view.choiceVisible.fill(true);
    // Channels the analyzer does not have are not offered.
    for (int c = 0; c < kChannels; ++c) {
        view.choiceVisible[static_cast<std::size_t>(c)] =
            channelOffered(c, station.device.deviceType);
    }
    const int chosen = station.views.shownGroup;
    // A stored choice out of range shows view 0; the stored value itself stays unchanged.
    view.chosen = chosen >= 0 && chosen < kRawViews ? chosen : 0;
    view.rawView = view.chosen;
    // Choices from kClkViews up have a RAW view only.
    view.clkView = view.chosen < kClkViews ? view.chosen : -1;
    return view;
}

void chooseResultView(Station& station, int choice) {
    if (choice < 0 || choice >= kRawViews) return;
    station.views.shownGroup = choice;
    // The chosen view is part of the settings.
    requestSettingsSave(station);
}

}  // namespace vez
