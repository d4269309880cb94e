/*
 * Stops one analyzer channel if it is busy and reports or takes the records that wait there. With
 * --drain, the file name, its folder and its lock are settled before connecting, so a refusal
 * there leaves the analyzer untouched. The channel must be idle before any records are drained.
 */
#include "stop_command.h"

#include <cstdio>
#include <memory>

#include "analyzer_session.h"
#include "options.h"
#include "platform/file_lock.h"
#include "recording/result_headers.h"
#include "recording/test_commands.h"
#include "result_summary.h"
#include "test_start.h"
#include "wall_clock_loop.h"

namespace vez::ctl {
namespace {

constexpr std::int64_t kLinkWaitMs = 10'000;
constexpr std::int64_t kIdleWaitMs = 15'000;

int fail(const std::string& text) {
    std::fprintf(stderr, "vezctl stop: %s\n", text.c_str());
    return 1;
}

}  // namespace

int stopCommand(const std::vector<std::string>& args) {
    const Options opt(args, {"--host", "--port", "--channel", "--drain"}, {});
    auto session = std::make_unique<AnalyzerSession>();
    Station& station = session->station;
    const int c = chooseAnalyzerChannel(opt, station);
    const std::string number = std::to_string(c + 1);
    const std::string drain = opt.text("--drain");
    // Declared out here so that the lock lasts until the command returns, through the whole drain,
    // and not just to the end of the block below.
    std::unique_ptr<FileLock> lock;
    if (!drain.empty()) {
        // This check has to come before resultLockPath, which cuts four characters off the name
        // without looking at them.
        if (!resultFileName(drain)) throw std::invalid_argument("--drain takes NAME.txt");
        if (auto problem = resultFilesProblem(drain)) return fail(*problem);
        lock = std::make_unique<FileLock>(resultLockPath(drain));
        if (!lock->held()) return fail(drain + " is being recorded already: " + lock->refusal());
    }
    // No point intake until the records are to be taken: until then nothing is acknowledged,
    // and the analyzer keeps every record for whoever records them.
    catchInterrupt();
    if (auto error = session->connect(kLinkWaitMs)) return interruptCount() ? 130 : fail(*error);
    // A reference, so the wait below sees the mode change as the session updates the station.
    const ChannelState& state = station.channels[static_cast<std::size_t>(c)];
    // The channel count is compared only now because it is read from the connected device.
    if (c >= station.device.channelCount) {
        return fail("the analyzer has no channel " + number);
    }
    if (state.mode != kModeIdle) {
        std::printf("stopping channel %s...\n", number.c_str());
        std::fflush(stdout);
        stopTest(station, c, currentDateTimeText());
        // True means idle or interrupted, false means that the time ran out. The interrupt is told
        // apart just after.
        if (!session->runUntil(kIdleWaitMs,
                               [&] { return state.mode == kModeIdle || interruptCount() > 0; })) {
            return fail("channel " + number + " did not stop within " +
                        std::to_string(kIdleWaitMs / 1000) + " s");
        }
        if (interruptCount() > 0) return 130;
    }
    std::printf("channel %s is idle\n", number.c_str());
    if (station.device.recordsWaiting == 0) return 0;
    if (drain.empty()) {
        std::printf(
            "%u records wait in the analyzer; until they are taken no channel can start: "
            "take them with --drain NAME.txt\n",
            station.device.recordsWaiting);
        return 0;
    }
    // The error is held back until the summary is printed, so a drain that fails partway still
    // tells what it wrote.
    const auto error = drainChannel(*session, c, drain);
    std::printf(
        "%s\n",
        resultSummary(drain, station.recording[static_cast<std::size_t>(c)].pointsWritten).c_str());
    return error ? fail(*error) : 0;
}

}  // namespace vez::ctl
