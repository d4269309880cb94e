#pragma once
// What recording keeps per channel between points, and the in-memory result
// views that the Results tab and the charts read. Plain records; the logic is
// in recording/.

#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/live_state.h"

namespace vez {

inline constexpr int kRecentPoints = 66;

// One accepted point as the duplicate filter compares it.
struct RecentPoint {
    std::uint32_t cycle = 0;
    std::uint8_t stepIndex = 0;
    std::uint8_t mode = 0;
    double time = 0.0, esr = 0.0, voltage = 0.0, current = 0.0;
    bool operator==(const RecentPoint&) const = default;
};

// ESR period code and ESR pulse code of a step (both 0..15).
struct EsrCodes {
    std::uint8_t period = 0;
    std::uint8_t pulse = 0;
};

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
// A result file kept open between lines; closes itself.
using OpenFile = std::unique_ptr<std::FILE, FileCloser>;

// What recording keeps per channel between points, apart from its open files.
struct RecordingValues {
    std::array<RecentPoint, kRecentPoints> recentPoints{};
    int recentIndex = 0;
    std::uint32_t lastCycle = 0;
    double stepCharge = 0.0;  // mAh
    double stepEnergy = 0.0;  // mWh
    double lastTime = 0.0;    // s
    double cycleTime = 0.0;   // h
    double esraSum = 0.0;
    int esraCount = 0;
    double capSum = 0.0;
    int capCount = 0;
    double esrcSum = 0.0;
    int esrcCount = 0;
    double esrdSum = 0.0;
    int esrdCount = 0;
    double chargeIn = 0.0, chargeOut = 0.0;  // mAh
    double energyIn = 0.0, energyOut = 0.0;  // mWh
    double prevStepEndVoltage = 0.0;         // V
    double prevStepEndCurrent = 0.0;         // mA
    std::uint8_t stepStartMode = 0;
    EsrCodes currentCodes, previousCodes;
    bool saveCycle = false;
    long pointsWritten = 0;  // not persisted: points whose line went to the RAW file in this run
};

struct ChannelRecording : RecordingValues {
    // Not persisted: the open files and whether their failure was already shown,
    // so that a file that keeps failing is reported once until it works again.
    OpenFile rawFile, clkFile;
    bool rawFailing = false, clkFailing = false;
    // Lines went to the file since its data was last synced to the disk.
    bool rawUnsynced = false, clkUnsynced = false;
    // This channel's part of the recording checkpoint as last written.
    std::string checkpoint;
};

inline constexpr int kRawViews = 32;
inline constexpr int kClkViews = 16;
inline constexpr int kFileSlots = 8;

using LineList = std::vector<std::string>;

struct RawView {
    LineList lines;
    int shownCycle = -1;  // the cycle the charts draw; -1 = none
};

// A channel as it was before the record frame under way changed it: the frame is
// acknowledged only once its lines are in the files, and undone when they could not go.
struct ChannelBeforeFrame {
    RecordingValues values;
    std::string rawFileName;
    std::size_t rawLines = 0, clkLines = 0;
    int shownCycle = -1, previousShownCycle = -1;
    // Set when the frame began a cycle: the views the move to the previous cycle replaced.
    std::optional<LineList> previousLines, currentLines;
    std::vector<std::string> partsBegun;  // RAW parts the frame created and left again
    std::intmax_t rawFileSize = -1, clkFileSize = -1;  // -1: no such file
};

struct FrameUndo {
    bool open = false;
    bool writeFailed = false;
    bool refused = false;  // cuts are still owed: the frame is neither taken nor acknowledged
    std::uint16_t ackFrameNumber = 0;
    std::array<std::optional<ChannelBeforeFrame>, kChannels> channels;
};

struct ResultViews {
    // 0..7 channel, 8..15 stored file, 16..23 channel's previous cycle,
    // 24..31 stored file's previous cycle.
    std::array<RawView, kRawViews> raw;
    // 0..7 channel, 8..15 stored file.
    std::array<LineList, kClkViews> clk;
    // Names of the stored files shown in slots 1..8 (index 0..7).
    std::array<std::string, kFileSlots> slotRawNames, slotClkNames;
    int shownGroup = 0;  // RadioBRsltGrp01..32 as 0..31

    // Requests to the charts: a cycle-chart group to reload, the refresh timer
    // (re)started with 1000 ms (each start bumps the counter), a rebuild now.
    std::array<bool, kClkViews> cycleChartReload{};
    int cycleChartTimerStarts = 0;
    bool cycleChartRebuild = false;
    bool rawChartRebuild = false;

    FrameUndo frameUndo;
    // Undoing a frame that could not cut a file back (its directory gone, say): the cuts
    // still owed, as (path, size; -1 removes). Until they are made no frame is taken.
    std::vector<std::pair<std::string, std::intmax_t>> pendingCuts;
    bool checkpointFailing = false;  // its message shows once until a write works again
    // Since when no record frame could be written (date and time); empty while writing works.
    std::string writingBlockedSince;
    bool catchingUp = false;  // writing resumed; the analyzer still holds what waited meanwhile
};

}  // namespace vez
