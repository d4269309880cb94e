#include "record_command.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <utility>

#include "analyzer_session.h"
#include "control/remote_control.h"
#include "core/number_text.h"
#include "core/settings_file.h"
#include "host_address.h"
#include "link/poll_loop.h"
#include "link_watch.h"
#include "options.h"
#include "platform/file_lock.h"
#include "platform/posix_tcp_channel.h"
#include "program/groups.h"
#include "recording/live_state_file.h"
#include "recording/result_files.h"
#include "recording/test_start.h"
#include "recording/workstation.h"
#include "result_summary.h"
#include "test_start.h"
#include "wall_clock_loop.h"

namespace vez::ctl {
namespace {

constexpr std::int64_t kStartWaitMs = 15'000;
constexpr int kFlushSeconds = 60;  // as the window's TimerSv

int fail(const std::string& text) {
    std::fprintf(stderr, "vezctl record: %s\n", text.c_str());
    return 1;
}

using Start = std::pair<int, std::string>;

// `option`'s "N=NAME.txt,N=NAME.txt": channels from 1.
std::vector<Start> parseStarts(const std::string& option, const std::string& text) {
    std::vector<Start> starts;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find(',', at);
        if (end == std::string::npos) end = text.size();
        const std::string item = text.substr(at, end - at);
        const std::size_t eq = item.find('=');
        const auto channel = eq == std::string::npos ? std::nullopt : parseInteger(item.substr(0, eq));
        if (!channel || *channel < 1 || *channel > kChannels ||
            !resultFileName(item.substr(eq + 1))) {
            throw std::invalid_argument(option +
                                        " takes N=NAME.txt items separated by commas, N 1.." +
                                        std::to_string(kChannels) + ", not '" + item + "'");
        }
        if (auto problem = resultFilesProblem(item.substr(eq + 1))) {
            throw std::invalid_argument(option + " " + item + ": " + *problem);
        }
        // Absolute, as the window's dialog gives it: the checkpoint names the files to readers
        // that do not share the recorder's working directory.
        starts.emplace_back(static_cast<int>(*channel) - 1,
                            std::filesystem::absolute(item.substr(eq + 1)).string());
        at = end + 1;
    }
    return starts;
}

// Where a channel stands: as the analyzer says once the link is up; before, at the last point
// recorded (restored from the settings after a restart); left out while there is neither.
std::string channelPlace(const Station& station, std::size_t c) {
    if (station.device.linkUp) {
        const ChannelState& ch = station.channels[c];
        return "cycle " + std::to_string(ch.cycle) + "  step " + std::to_string(ch.stepIndex + 1) +
               "  ";
    }
    const RecordingValues& r = station.recording[c];
    const RecentPoint& last = r.recentPoints[static_cast<std::size_t>(
        (r.recentIndex + kRecentPoints - 1) % kRecentPoints)];
    if (last == RecentPoint{}) return {};
    return "cycle " + std::to_string(last.cycle) + "  step " + std::to_string(last.stepIndex + 1) +
           "  ";
}

struct Recorder {
    Station station;
    PosixTcpChannel analyzer;
    LinkWatch link;
    control::RemoteControl remote;
    int seconds = 0;

    bool runUntil(std::int64_t limitMs, const std::function<bool()>& done) {
        return runLinkUntil(station, analyzer, limitMs, done, [this] { everySecond(); });
    }
    // The window's settings and flush timers; a recorder keeps reconnecting for good.
    void everySecond() {
        link.check(station);
        settingsSaveTick(station);
        for (const control::RemoteOutcome& o : control::remoteControlTick(station, remote)) {
            std::printf("request %lld %s: %s\n", o.id,
                        o.step == control::JournalStep::Done ? "done" : "refused",
                        o.detail.c_str());
        }
        liveStateTick(station);
        if (++seconds % kFlushSeconds == 0) {
            periodicFlushTick(station);
            report();
        }
        station.analyzer.autoConnect = true;
    }
    void report() const {
        std::printf("link %s, records waiting %u\n", station.device.linkUp ? "up" : "down",
                    station.device.recordsWaiting);
        if (!station.views.writingBlockedSince.empty()) {
            std::printf("writing blocked since %s\n", station.views.writingBlockedSince.c_str());
        }
        for (int c = 0; c < kChannels; ++c) {
            const auto ci = static_cast<std::size_t>(c);
            const std::string& raw = station.programSet.programs[ci].rawFileName;
            if (raw.empty()) continue;
            std::printf("  channel %d  %spoints %ld  %s\n", c + 1,
                        channelPlace(station, ci).c_str(), station.recording[ci].pointsWritten,
                        raw.c_str());
        }
    }
};

}  // namespace

int recordCommand(const std::vector<std::string>& args) {
    const Options opt(args, {"--dir", "--port", "--start", "--drain"}, {"--allow-remote"});
    const std::string dir = opt.required("--dir");
    const std::vector<Start> starts = parseStarts("--start", opt.text("--start"));
    const std::vector<Start> drains = parseStarts("--drain", opt.text("--drain"));
    if (!std::filesystem::exists(std::filesystem::path(dir) / kSettingsFileName)) {
        return fail(dir + "/" + kSettingsFileName +
                    " does not exist; prepare it with vezctl settings --dir DIR --host H");
    }
    // One workstation per working directory: two would cut each other's lines and write the
    // same files. Held until the process ends.
    const FileLock lock(workingDirectoryLockPath(dir));
    if (!lock.held()) return fail("the working directory " + dir + " is in use: " + lock.refusal());
    // Its output is a log (a file, the journal): every line goes out as it is written.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    auto recorder = std::make_unique<Recorder>();
    Station& station = recorder->station;
    recorder->remote.allowed = opt.has("--allow-remote");
    startWorkstation(station, dir);
    printMessages(station);
    if (opt.has("--port")) {
        station.analyzer.port = static_cast<std::uint16_t>(opt.number("--port", 5003, 1, 65535));
    }
    if (station.analyzer.address.empty()) {
        return fail(dir + "/" + kSettingsFileName +
                    " names no analyzer; set it with vezctl settings --dir DIR --host H");
    }
    // The link takes IPv4 addresses only: a name is resolved once, or the recorder would say
    // "link down" for good.
    try {
        station.analyzer.address = hostAddress(station.analyzer.address, "the analyzer's address");
    } catch (const std::invalid_argument& e) {
        return fail(dir + "/" + kSettingsFileName + ": " + e.what());
    }
    // Before the link: the workstation lets go of the records of a channel without result files.
    // The end of a drained test clears the object's name, which the next start needs.
    std::vector<std::string> objects;
    for (const auto& [c, out] : drains) {
        const TestProgram& program = station.programSet.programs[static_cast<std::size_t>(c)];
        if (!program.rawFileName.empty()) {
            return fail("channel " + std::to_string(c + 1) + " records into " +
                        program.rawFileName +
                        " already; --drain is for a channel without result files");
        }
        objects.push_back(program.objectName);
        if (auto error = beginDrain(station, c, out)) return fail(*error);
    }
    catchInterrupt();
    station.analyzer.autoConnect = true;
    connectAnalyzer(station, recorder->analyzer);
    std::printf("recording from %s:%u with the settings in %s\n", station.analyzer.address.c_str(),
                station.analyzer.port, dir.c_str());
    recorder->report();

    if (!drains.empty()) {
        recorder->runUntil(0, [&] {
            return interruptCount() > 0 ||
                   std::all_of(drains.begin(), drains.end(),
                               [&](const Start& d) { return recordingEnded(station, d.first); });
        });
        for (std::size_t k = 0; k < drains.size(); ++k) {
            const auto& [c, out] = drains[k];
            station.programSet.programs[static_cast<std::size_t>(c)].objectName = objects[k];
            if (!recordingEnded(station, c)) continue;
            std::printf(
                "channel %d drained: %s\n", c + 1,
                resultSummary(out, station.recording[static_cast<std::size_t>(c)].pointsWritten)
                    .c_str());
        }
    }
    int status = 0;
    for (const Start& start : starts) {
        const int c = start.first;
        const std::string& out = start.second;
        const ChannelState& state = station.channels[static_cast<std::size_t>(c)];
        recorder->runUntil(0, [&] {
            return (station.device.linkUp && station.device.deviceType != 0) ||
                   interruptCount() > 0;
        });
        // A channel is free only while the analyzer holds no records; they drain between
        // the polls.
        recorder->runUntil(kStartWaitMs, [&] {
            computeGroups(station);
            return editingAllowed(station, c) || interruptCount() > 0;
        });
        if (interruptCount() > 0) break;
        if (auto error = startTestOn(station, c, out)) {
            status = fail(*error);
            break;
        }
        if (!recorder->runUntil(kStartWaitMs,
                                [&] { return state.hasRun || interruptCount() > 0; })) {
            status = fail("the analyzer did not start the program on channel " +
                          std::to_string(c + 1));
            break;
        }
        std::printf("channel %d started into %s\n", c + 1, out.c_str());
    }
    // Ctrl-C or SIGTERM: what is recorded is closed and the settings saved; the analyzer
    // keeps everything not yet acknowledged for the next start.
    if (status == 0) recorder->runUntil(0, [] { return interruptCount() > 0; });
    closeWorkstation(station);
    printMessages(station);
    recorder->report();
    std::printf("stopped; settings saved\n");
    return status;
}

}  // namespace vez::ctl
