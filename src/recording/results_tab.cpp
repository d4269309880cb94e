#include "recording/results_tab.h"

#include <string>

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
    // Channels the analyzer does not have are not offered: channel 2 on the two- and
    // eight-channel models, channels 3..8 on the eight-channel one.
    const std::uint8_t type = station.device.deviceType;
    view.choiceVisible[1] = type == 20 || type == 21;
    for (int c = 2; c < kChannels; ++c)
        view.choiceVisible[static_cast<std::size_t>(c)] = type == 21;
    const int chosen = station.views.shownGroup;
    view.chosen = chosen >= 0 && chosen < kRawViews ? chosen : 0;
    view.rawView = view.chosen;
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
