#include "recording/frame_undo.h"

#include <filesystem>

#include "recording/checkpoint.h"

namespace vez {
namespace {

namespace fs = std::filesystem;

std::intmax_t fileSize(const std::string& path) {
    std::error_code ec;
    if (path.empty() || !fs::is_regular_file(path, ec)) return -1;
    const auto size = fs::file_size(path, ec);
    return ec ? -1 : static_cast<std::intmax_t>(size);
}

// Takes a file back to its size before the frame, or away if the frame created it. A file
// that cannot be cut (a device, say) took none of the lines either.
void restoreFile(const std::string& path, std::intmax_t size) {
    std::error_code ec;
    if (path.empty()) return;
    if (size < 0) {
        if (fs::is_regular_file(path, ec)) fs::remove(path, ec);
        return;
    }
    fs::resize_file(path, static_cast<std::uintmax_t>(size), ec);
}

void undoChannel(Station& station, int channel, ChannelBeforeFrame& before) {
    const auto c = static_cast<std::size_t>(channel);
    ChannelRecording& rec = station.recording[c];
    TestProgram& program = station.programSet.programs[c];
    rec.rawFile.reset();
    rec.clkFile.reset();
    for (const std::string& part : before.partsBegun) restoreFile(part, -1);
    if (program.rawFileName != before.rawFileName) restoreFile(program.rawFileName, -1);
    restoreFile(before.rawFileName, before.rawFileSize);
    restoreFile(program.clkFileName, before.clkFileSize);
    program.rawFileName = before.rawFileName;
    static_cast<RecordingValues&>(rec) = before.values;

    RawView& current = station.views.raw[c];
    RawView& previous = station.views.raw[c + 16];
    if (before.previousLines) {
        current.lines =
            before.currentLines ? std::move(*before.currentLines) : std::move(previous.lines);
        previous.lines = std::move(*before.previousLines);
    }
    current.lines.resize(before.rawLines);
    current.shownCycle = before.shownCycle;
    previous.shownCycle = before.previousShownCycle;
    station.views.clk[c].resize(before.clkLines);
}

}  // namespace

void keepBeforeFrame(Station& station, int channel) {
    FrameUndo& undo = station.views.frameUndo;
    if (!undo.open) {
        undo.open = true;
        undo.writeFailed = false;
        undo.ackFrameNumber = station.device.ackFrameNumber;
    }
    auto& kept = undo.channels[static_cast<std::size_t>(channel)];
    if (kept) return;
    const auto c = static_cast<std::size_t>(channel);
    const TestProgram& program = station.programSet.programs[c];
    kept.emplace();
    kept->values = station.recording[c];
    kept->rawFileName = program.rawFileName;
    kept->rawLines = station.views.raw[c].lines.size();
    kept->clkLines = station.views.clk[c].size();
    kept->shownCycle = station.views.raw[c].shownCycle;
    kept->previousShownCycle = station.views.raw[c + 16].shownCycle;
    // The files' buffers went to the system when the last frame finished.
    kept->rawFileSize = fileSize(program.rawFileName);
    kept->clkFileSize = fileSize(program.clkFileName);
}

void keepBeforeCycleMove(Station& station, int channel) {
    const auto c = static_cast<std::size_t>(channel);
    auto& kept = station.views.frameUndo.channels[c];
    if (!kept) return;
    const std::string& part = station.programSet.programs[c].rawFileName;
    if (part != kept->rawFileName) kept->partsBegun.push_back(part);
    LineList& previous = station.views.raw[c + 16].lines;
    if (!kept->previousLines) {
        kept->previousLines = std::move(previous);
    } else if (!kept->currentLines) {
        // A second cycle in one frame: the view the frame began with is about to go.
        kept->currentLines = std::move(previous);
    }
    previous.clear();
}

void noteFrameWriteFailure(Station& station) {
    FrameUndo& undo = station.views.frameUndo;
    if (undo.open) undo.writeFailed = true;
}

void finishFrame(Station& station) {
    FrameUndo& undo = station.views.frameUndo;
    if (!undo.open) return;
    // The checkpoint is the frame's commit: without it a crash would cut the lines away
    // again while the analyzer had deleted the points.
    ChannelMask changed{};
    for (std::size_t c = 0; c < kChannels; ++c) changed[c] = undo.channels[c].has_value();
    if (!undo.writeFailed && !writeCheckpoint(station, changed)) undo.writeFailed = true;
    if (undo.writeFailed) {
        for (int c = 0; c < kChannels; ++c) {
            auto& kept = undo.channels[static_cast<std::size_t>(c)];
            if (kept) undoChannel(station, c, *kept);
        }
        station.device.ackFrameNumber = undo.ackFrameNumber;
    }
    undo = FrameUndo{};
}

}  // namespace vez
