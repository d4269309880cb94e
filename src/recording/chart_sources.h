#pragma once
// The source lists of the chart groups and the views they name.

#include <string>
#include <vector>

#include "core/station.h"

namespace vez {

// "Нет", "Файл 1".."Файл 8", then "Канал 1".. for the channels the device has (all
// eight while no model is known).
std::vector<std::string> chartSourceItems(std::uint8_t deviceType);

// The view of a source entry (file k: 7 + k, channel k: k - 1); -1 for "Нет".
int chartSourceView(int source);

// A group whose channel entry the device no longer has falls back to "Нет". The
// cycle-chart groups that change are marked for reloading; true when any changed.
bool fitChartSources(Station& station);

}  // namespace vez
