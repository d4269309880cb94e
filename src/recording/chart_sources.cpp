/*
 * Builds the source list of the chart groups, maps its entries to views and resets entries the
 * device lacks. All three functions rely on one order: none, files, channels.
 */
#include "recording/chart_sources.h"

#include "core/device_model.h"

namespace vez {

std::vector<std::string> chartSourceItems(std::uint8_t deviceType) {
    std::vector<std::string> items = {"Нет"};
    for (int k = 1; k <= kFileSlots; ++k) items.push_back("Файл " + std::to_string(k));
    // Before a status frame has named the model every channel can be chosen.
    const int channels = deviceType == 0 ? kChannels : modelChannels(deviceType);
    for (int k = 1; k <= channels; ++k) items.push_back("Канал " + std::to_string(k));
    return items;
}

// Files come first in the list but channels first among the views: source 1 is view 8, source 9 is
// view 0.
int chartSourceView(int source) {
    if (source >= 1 && source <= kFileSlots) return kFileSlots + source - 1;
    if (source > kFileSlots && source <= kFileSlots + kChannels) return source - kFileSlots - 1;
    return -1;
}

bool fitChartSources(Station& station) {
    const int entries = static_cast<int>(chartSourceItems(station.device.deviceType).size());
    bool changed = false;
    for (RawChartRow& row : station.rawChart.rows) {
        // With four channels the list has 13 entries, so source 13, "Канал 5", falls back to 0.
        if (row.source < entries) continue;
        row.source = 0;
        changed = true;
    }
    for (std::size_t g = 0; g < station.cycleChart.rows.size(); ++g) {
        int& source = station.cycleChart.rows[g].source;
        if (source < entries) continue;
        source = 0;
        station.views.cycleChartReload[g] = true;
        station.views.cycleChartRebuild = true;
        changed = true;
    }
    return changed;
}

}  // namespace vez
