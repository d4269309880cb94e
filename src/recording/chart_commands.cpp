#include "recording/chart_commands.h"

#include "core/device_model.h"

namespace vez {
namespace {

constexpr int kRawNameWidth = 250;
constexpr int kClkNameWidth = 162;

// A channel whose running views may be dropped: the analyzer is there and it is idle.
bool connectedIdle(const Station& station, int channel) {
    return station.device.linkUp && channelOffered(channel, station.device.deviceType) &&
           station.channels[static_cast<std::size_t>(channel)].mode == kModeIdle;
}

std::string rowName(const std::string& name, int width, const TextMeasure& measure) {
    return name.empty() ? kNoStoredFile : shortenPath(name, width, measure);
}

}  // namespace

void clearRawChartViews(Station& station) {
    for (int c = 0; c < kChannels; ++c) {
        if (!connectedIdle(station, c)) continue;
        station.views.raw[static_cast<std::size_t>(c)].lines.clear();
        station.views.raw[static_cast<std::size_t>(c + 16)].lines.clear();
    }
    for (int k = 0; k < kFileSlots; ++k) {
        for (int view : {kFileSlots + k, kFileSlots + k + 16}) {
            RawView& raw = station.views.raw[static_cast<std::size_t>(view)];
            raw.lines.clear();
            raw.shownCycle = -1;
        }
        station.views.slotRawNames[static_cast<std::size_t>(k)].clear();
    }
}

void clearCycleChartViews(Station& station) {
    for (int c = 0; c < kChannels; ++c) {
        if (!connectedIdle(station, c)) continue;
        station.views.clk[static_cast<std::size_t>(c)].clear();
        station.views.cycleChartReload[static_cast<std::size_t>(c)] = true;
    }
    for (int k = 0; k < kFileSlots; ++k) {
        station.views.clk[static_cast<std::size_t>(kFileSlots + k)].clear();
        station.views.slotClkNames[static_cast<std::size_t>(k)].clear();
        station.views.cycleChartReload[static_cast<std::size_t>(kFileSlots + k)] = true;
    }
    station.views.cycleChartRebuild = true;
}

// A slot names its file only while it holds it: the settings keep the names, but start-up
// loads no file slot, and a name beside an empty slot offers cycles that are not there.
StoredRawRow storedRawRow(const Station& station, int slot, const TextMeasure& measure) {
    const auto k = static_cast<std::size_t>(slot - 1);
    const int shown = station.views.raw[kFileSlots + k].shownCycle;
    if (shown < 0) return {"?", kNoStoredFile};
    return {std::to_string(shown), rowName(station.views.slotRawNames[k], kRawNameWidth, measure)};
}

std::string heldClkFile(const Station& station, int slot) {
    const auto k = static_cast<std::size_t>(slot - 1);
    if (station.views.clk[kFileSlots + k].empty()) return {};
    return station.views.slotClkNames[k];
}

std::string storedClkRowName(const Station& station, int slot, const TextMeasure& measure) {
    const std::string name = heldClkFile(station, slot);
    if (name.empty()) return kNoStoredFile;
    return rowName(name, kClkNameWidth, measure);
}

}  // namespace vez
