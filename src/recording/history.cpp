/*
 * Fills the result views from stored files: it opens a file into a slot, steps that slot through
 * the cycle parts of a test and reloads the channels' own views. A view's index decides where its
 * file name lives: in the channel's program below kChannels, in the slot names from kFileSlots on,
 * while the view 16 higher holds the cycle before. Lines, shown cycle and file name of a view have
 * to agree, because stepping and the previous-cycle view both build the next file name from them.
 */
#include "recording/history.h"

#include <algorithm>

#include "recording/point_processing.h"
#include "recording/stored_files.h"

namespace vez {
namespace {

constexpr std::size_t kMinSteppableName = 17;  // room for "-nnnnnnnn.txt" after a base

RawView& rawView(Station& station, int view) {
    return station.views.raw[static_cast<std::size_t>(view)];
}

// The 12 characters cut off are nnnnnnnn.txt, so the dash stays: lot7-00000012.txt keeps lot7- and
// gets the other cycle's ending. Callers check the length first, because on a shorter name the
// unsigned subtraction would wrap and the whole name would be kept.
std::string partName(const std::string& name, int cycle) {
    return name.substr(0, name.size() - 12) + rawPartSuffix(static_cast<std::uint32_t>(cycle));
}

std::string& slotName(Station& station, int view) {
    return station.views.slotRawNames[static_cast<std::size_t>(view - kFileSlots)];
}

// Damaged ends a search just as Yes does; only No lets it go on to another cycle.
enum class Found { No, Damaged, Yes };

// Step 3 of the search: a part that loads is taken, whole or damaged.
Found tryPart(Station& station, int view, const std::string& name, int cycle) {
    const std::string candidate = partName(name, cycle);
    auto lines = loadResultLines(candidate);
    // Nothing has been touched yet, so a missing part leaves the view as it was.
    if (!lines) return Found::No;
    RawView& raw = rawView(station, view);
    raw.lines = std::move(*lines);
    raw.shownCycle = cycle;
    slotName(station, view) = candidate;
    // Lines, cycle and slot name are already replaced here, so a damaged part stays on show and
    // the next step starts from it.
    if (!validateRawView(raw.lines, cycle)) {
        station.messages.post("  Требуемый файл RAW-результатов поврежден!", MessageKind::Error);
        return Found::Damaged;
    }
    loadPreviousCycle(station, view);
    return Found::Yes;
}

}  // namespace

const std::string& rawViewFileName(const Station& station, int view) {
    return view < kChannels
               ? station.programSet.programs[static_cast<std::size_t>(view)].rawFileName
               : station.views.slotRawNames[static_cast<std::size_t>(view - kFileSlots)];
}

void loadPreviousCycle(Station& station, int view) {
    RawView& previous = rawView(station, view + 16);
    const int shown = rawView(station, view).shownCycle;
    const std::string& name = rawViewFileName(station, view);
    // Emptied first, so that each early return below leaves an empty view and not a stale cycle.
    previous.lines.clear();
    previous.shownCycle = -1;
    // Cycle 0 has no predecessor and -1 means that no cycle is shown; the length is what partName
    // needs.
    if (shown < 1 || name.size() < kMinSteppableName) return;
    auto lines = loadResultLines(partName(name, shown - 1));
    if (!lines || !validateRawView(*lines, shown - 1)) return;
    previous.lines = std::move(*lines);
    previous.shownCycle = shown - 1;
}

bool stepCycle(Station& station, int view, int delta) {
    // The check also keeps slotName inside its array, as it subtracts kFileSlots from the view.
    if (view < kFileSlots || view >= 2 * kFileSlots) return false;
    const int shown = rawView(station, view).shownCycle;
    const std::string name = rawViewFileName(station, view);
    if (delta == 0 || shown == -1 || name.size() < kMinSteppableName) return false;
    // Cycles start at 0: with 2 shown and a delta of -5 the target is 0, not -3.
    const int target = std::max(0, shown + delta);
    const int direction = delta > 0 ? 1 : -1;
    // The target, then onwards in the same direction, then back towards the cycle
    // shown before, ending with that cycle itself.
    Found found = tryPart(station, view, name, target);
    for (int k = 1; found == Found::No && k <= kMaxCycleSearch; ++k) {
        const int cycle = target + direction * k;
        if (cycle < 0) break;
        found = tryPart(station, view, name, cycle);
    }
    // With cycle 5 shown and a delta of 3, the order is 8, then 9 up to 10008, then 7, 6 and 5.
    // The bound lies one step beyond the shown cycle, so the old part itself is still tried last.
    for (int cycle = target - direction; found == Found::No && cycle != shown - direction;
         cycle -= direction) {
        found = tryPart(station, view, name, cycle);
    }
    // A damaged part gives false although the view has moved to it.
    return found == Found::Yes;
}

void openStoredRaw(Station& station, int slot, const std::optional<std::string>& path) {
    // Slots count from 1: slot 1 is view 8 and slot 8 is view 15.
    const int view = kFileSlots + slot - 1;
    RawView& raw = rawView(station, view);
    std::string& name = slotName(station, view);
    if (!path) {
        raw.lines.clear();
        raw.shownCycle = -1;
        name.clear();
        return;
    }
    // An absent path empties the slot, while an empty one leaves it as it is.
    if (path->empty()) return;
    name = *path;
    auto lines = loadResultLines(name);
    if (!lines)
        station.messages.post("  Выбранный файл RAW-результатов не удалось открыть!",
                              MessageKind::Error);
    raw.lines = lines ? std::move(*lines) : LineList{};
    raw.shownCycle = findCycle(raw.lines);
    if (raw.shownCycle == -1) {
        station.messages.post("  Выбранный файл RAW-результатов поврежден!", MessageKind::Error);
        // Without a name and a cycle, stepCycle refuses the slot and loadPreviousCycle below
        // merely empties the previous view.
        name.clear();
    }
    loadPreviousCycle(station, view);
}

void openStoredClk(Station& station, int slot, const std::optional<std::string>& path) {
    const auto view = static_cast<std::size_t>(kFileSlots + slot - 1);
    LineList& clk = station.views.clk[view];
    std::string& name = station.views.slotClkNames[static_cast<std::size_t>(slot - 1)];
    if (path && path->empty()) return;
    if (!path) {
        clk.clear();
        name.clear();
    } else {
        name = *path;
        auto lines = loadResultLines(name);
        if (!lines) {
            station.messages.post("  Выбранный файл CLK-результатов не удалось открыть!",
                                  MessageKind::Error);
        }
        clk = lines ? std::move(*lines) : LineList{};
        // A file without a single cycle line counts as damaged: its name is dropped, but its lines
        // stay in the view.
        if (countCycleLines(clk) == 0) {
            station.messages.post("  Выбранный файл CLK-результатов поврежден!",
                                  MessageKind::Error);
            name.clear();
        }
    }
    // Raised after a failed load too, since the list has changed then as well.
    station.views.cycleChartReload[view] = true;
    station.views.cycleChartRebuild = true;
}

void restoreChannelViews(Station& station) {
    for (int c = 0; c < kChannels; ++c) {
        const auto ci = static_cast<std::size_t>(c);
        const TestProgram& program = station.programSet.programs[ci];
        const std::string number = std::to_string(c + 1);
        if (!program.rawFileName.empty()) {
            auto lines = loadResultLines(program.rawFileName);
            if (!lines) {
                station.messages.post(
                    "  Не удалось загрузить файл RAW-результатов для канала №" + number + "!",
                    MessageKind::Error);
            }
            RawView& raw = station.views.raw[ci];
            // A failed load empties the view but keeps the program's file name, unlike a slot,
            // whose name is cleared.
            raw.lines = lines ? std::move(*lines) : LineList{};
            raw.shownCycle = findCycle(raw.lines);
            loadPreviousCycle(station, c);
        }
        if (!program.clkFileName.empty()) {
            auto lines = loadResultLines(program.clkFileName);
            if (!lines) {
                station.messages.post(
                    "  Не удалось загрузить файл CLK-результатов для канала №" + number + "!",
                    MessageKind::Error);
            }
            station.views.clk[ci] = lines ? std::move(*lines) : LineList{};
        }
    }
    station.views.cycleChartReload.fill(true);
    station.views.cycleChartRebuild = true;
    station.views.rawChartRebuild = true;
}

}  // namespace vez
