#include "recording/frame_undo.h"

#include <algorithm>
#include <filesystem>

#include "recording/checkpoint.h"
#include "recording/result_files.h"
#include "recording/write_block.h"

namespace vez {
namespace {

namespace fs = std::filesystem;

// Takes a file back to its size before the frame, or away if the frame created it. A file
// that cannot be cut (a device, say) took none of the lines either. False when the cut is
// still owed: the file or its directory cannot be reached now. A part the frame created is
// never owed: the frame sent again creates it afresh.
bool restoreFile(const std::string& path, std::intmax_t size) {
    std::error_code ec;
    if (path.empty()) return true;
    if (size < 0) {
        if (fs::is_regular_file(path, ec)) fs::remove(path, ec);
        return true;
    }
    const fs::file_status status = fs::status(path, ec);
    if (status.type() == fs::file_type::not_found) {
        // Deleted by someone: nothing to cut. Its directory gone: the file may come back.
        const fs::path dir = fs::path(path).parent_path();
        return fs::is_directory(dir.empty() ? fs::path(".") : dir, ec);
    }
    if (ec) return false;
    if (status.type() != fs::file_type::regular) return true;
    const auto length = fs::file_size(path, ec);
    if (ec) return false;
    if (length > static_cast<std::uintmax_t>(size)) {
        fs::resize_file(path, static_cast<std::uintmax_t>(size), ec);
    }
    return !ec;
}

// The cuts owed from an earlier undo, made now if they can be.
bool settlePendingCuts(Station& station) {
    auto& owed = station.views.pendingCuts;
    std::erase_if(owed, [](const auto& cut) { return restoreFile(cut.first, cut.second); });
    return owed.empty();
}

void undoChannel(Station& station, int channel, ChannelBeforeFrame& before) {
    const auto c = static_cast<std::size_t>(channel);
    ChannelRecording& rec = station.recording[c];
    TestProgram& program = station.programSet.programs[c];
    rec.rawFile.reset();
    rec.clkFile.reset();
    for (const std::string& part : before.partsBegun) cutBackOrOwe(station, part, -1);
    if (program.rawFileName != before.rawFileName) cutBackOrOwe(station, program.rawFileName, -1);
    cutBackOrOwe(station, before.rawFileName, before.rawFileSize);
    cutBackOrOwe(station, program.clkFileName, before.clkFileSize);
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

void cutBackOrOwe(Station& station, const std::string& path, std::intmax_t size) {
    if (!restoreFile(path, size)) station.views.pendingCuts.emplace_back(path, size);
}

void beginFrame(Station& station) {
    FrameUndo& undo = station.views.frameUndo;
    if (undo.open) return;
    undo.open = true;
    undo.writeFailed = false;
    undo.refused = !settlePendingCuts(station);
    undo.ackFrameNumber = station.device.ackFrameNumber;
}

void keepBeforeFrame(Station& station, int channel) {
    FrameUndo& undo = station.views.frameUndo;
    if (!undo.open || undo.refused) return;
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
    const ChannelRecording& rec = station.recording[c];
    kept->rawFileSize = resultFileSize(rec.rawFile, program.rawFileName);
    kept->clkFileSize = resultFileSize(rec.clkFile, program.clkFileName);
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
    if (undo.refused) {
        undo = FrameUndo{};
        noteFrameWritten(station, false);
        return;
    }
    ChannelMask changed{};
    for (std::size_t c = 0; c < kChannels; ++c) changed[c] = undo.channels[c].has_value();
    // A frame that took no point (every further copy of a frame the analyzer repeats until it
    // hears of it) wrote nothing: there is nothing to commit, and no write to tell of. Three
    // syncs a copy would let copies queue faster than a slow disk commits them.
    if (std::none_of(changed.begin(), changed.end(), [](bool c) { return c; })) {
        undo = FrameUndo{};
        return;
    }
    if (!undo.writeFailed && !writeCheckpoint(station, changed)) undo.writeFailed = true;
    if (undo.writeFailed) {
        for (int c = 0; c < kChannels; ++c) {
            auto& kept = undo.channels[static_cast<std::size_t>(c)];
            if (kept) undoChannel(station, c, *kept);
        }
        station.device.ackFrameNumber = undo.ackFrameNumber;
    }
    noteFrameWritten(station, !undo.writeFailed);
    undo = FrameUndo{};
}

}  // namespace vez
