#include "recording/test_commands.h"

#include <filesystem>

#include "core/settings_file.h"
#include "program/editor.h"
#include "recording/checkpoint.h"
#include "recording/frame_undo.h"
#include "recording/point_processing.h"
#include "recording/result_files.h"
#include "recording/write_block.h"

namespace vez {
namespace {

constexpr std::uint8_t kModeFinished = 2;  // "ТЕСТ ЗАВРШ."
constexpr std::uint8_t kFlagProtectionOff = 4;

// The name without its last n characters; empty when it is not longer than that.
std::string_view withoutLast(std::string_view name, std::size_t n) {
    return name.size() > n ? name.substr(0, name.size() - n) : std::string_view{};
}

bool usedByAnotherChannel(Station& station, int channel, const std::string& chosen) {
    for (int k = 0; k < kChannels; ++k) {
        const std::string& other =
            station.programSet.programs[static_cast<std::size_t>(k)].rawFileName;
        if (k == channel || other.empty()) continue;
        if (withoutLast(chosen, 4) == withoutLast(other, 13)) {
            station.messages.post(
                "  ВНИМАНИЕ! Этот файл уже испольузется на кнале №" + std::to_string(k + 1) + "!",
                MessageKind::Warning);
            return true;
        }
    }
    return false;
}

}  // namespace

void chooseResultFile(Station& station, const std::optional<std::string>& path) {
    const int c = station.programSet.selected;
    const auto ci = static_cast<std::size_t>(c);
    TestProgram& program = station.programSet.programs[ci];
    ChannelState& channel = station.channels[ci];
    storeEditor(station, c);
    closeResultFiles(station, c);
    program.rawFileName = path.value_or("");
    if (!path || usedByAnotherChannel(station, c, *path)) {
        program.rawFileName.clear();
        program.clkFileName.clear();
        channel.holdFinalise = false;
    }
    if (!program.rawFileName.empty()) {
        const std::string base(withoutLast(program.rawFileName, 4));
        program.clkFileName = program.cycleFileOn ? base + "-CLK.txt" : "";
        program.rawFileName = base + "-00000001.txt";
        channel.holdFinalise = true;
        // Any byte makes at least one line, so the file, however long, is not read.
        std::error_code error;
        const auto size = std::filesystem::file_size(program.rawFileName, error);
        if (!error && size > 0) {
            station.messages.post(
                "  ВНИМАНИЕ! Выбранный файл не пустой и содержит данные. Выберете другой файл или "
                "имеющиеся в файле данные будут утеряны!",
                MessageKind::Warning);
        }
    }
    showProgram(station, c);
    requestSettingsSave(station);
}

void resetChannelRecording(ChannelRecording& recording) {
    ChannelRecording fresh;
    fresh.rawFile = std::move(recording.rawFile);
    fresh.clkFile = std::move(recording.clkFile);
    fresh.saveCycle = recording.saveCycle;
    recording = std::move(fresh);
}

void startTest(Station& station, std::string_view startedAt) {
    const int c = station.programSet.selected;
    const auto ci = static_cast<std::size_t>(c);
    storeEditor(station, c);
    // Reset before the headers, so that a failure left over from the last test
    // does not silence the new file's message.
    resetChannelRecording(station.recording[ci]);
    station.views.clk[ci].clear();
    station.views.raw[ci + 16].lines.clear();
    if (station.programSet.programs[ci].cycleFileOn) writeClkHeader(station, c, startedAt);
    station.recording[ci].saveCycle = true;
    writeRawHeader(station, c);
    station.views.cycleChartReload[ci] = true;
    station.views.cycleChartRebuild = true;
    station.requests.programFlags = station.editor.protectionOff ? kFlagProtectionOff : 0;
    station.editor.protectionOff = false;
    station.requests.programRepeats = kProgramRepeats;
    // Saved at once, not half a minute later: a workstation that dies meanwhile must still
    // know the test, its result files and the program the analyzer runs. The checkpoint
    // first, so that it never describes the test this one replaces.
    ChannelMask changed{};
    changed[ci] = true;
    writeCheckpoint(station, changed);
    saveSettings(station);
}

void stopTest(Station& station, int channel, std::string_view stoppedAt) {
    ChannelState& state = station.channels[static_cast<std::size_t>(channel)];
    const bool serviceRun =
        station.hooks.stopServiceRun && station.hooks.stopServiceRun(station, channel);
    if (!serviceRun && state.mode != kModeFinished) {
        state.endText = std::string(kStoppedByOperator).append(stoppedAt);
    }
    state.stopRepeats = kStopRepeats;
    requestSettingsSave(station);
}

void finishIdleChannels(Station& station) {
    noteAnalyzerBacklog(station);
    for (int c = 0; c < kChannels; ++c) {
        const auto ci = static_cast<std::size_t>(c);
        ChannelState& state = station.channels[ci];
        if (state.mode != kModeIdle) {
            state.holdFinalise = false;
            state.hasRun = true;
        }
        if (station.device.recordsWaiting != 0 || state.mode != kModeIdle || state.holdFinalise) {
            continue;
        }
        TestProgram& program = station.programSet.programs[ci];
        const bool ending = !program.rawFileName.empty() || !program.clkFileName.empty();
        if (!state.endText.empty()) {
            for (const std::string& text : {std::string(), state.endText}) {
                station.views.raw[ci].lines.push_back(text);
                station.views.clk[ci].push_back(text);
                appendEndLine(station, c, text);
            }
            state.endText.clear();
        }
        program.rawFileName.clear();
        program.clkFileName.clear();
        if (state.hasRun) {
            program.objectName.clear();
            if (c == station.programSet.selected) station.editor.controls.objectName.clear();
        }
        state.hasRun = false;
        closeResultFiles(station, c);
        if (ending) {
            // The end lines are written: the settings and the checkpoint say so at once,
            // so that a restart does not finish the test a second time.
            ChannelMask changed{};
            changed[ci] = true;
            writeCheckpoint(station, changed);
            saveSettings(station);
        }
    }
}

void installRecording(Station& station) {
    station.hooks.processMeasuredPoint = processMeasuredPoint;
    station.hooks.recordFrameDone = [](Station& s) {
        flushResultFiles(s);
        finishFrame(s);
    };
    station.hooks.finishIdleChannels = finishIdleChannels;
}

}  // namespace vez
