#include "run_command.h"

#include <cstdio>
#include <memory>

#include "analyzer_session.h"
#include "options.h"
#include "platform/file_lock.h"
#include "program_file_check.h"
#include "recording/result_headers.h"
#include "recording/test_commands.h"
#include "recording/test_start.h"
#include "result_summary.h"
#include "test_start.h"
#include "wall_clock_loop.h"

namespace vez::ctl {
namespace {

constexpr std::int64_t kLinkWaitMs = 10'000;
constexpr std::int64_t kStartWaitMs = 15'000;
constexpr std::uint8_t kModeFinished = 2;

int fail(const std::string& text) {
    std::fprintf(stderr, "vezctl run: %s\n", text.c_str());
    return 1;
}

void progress(const Station& station, int c) {
    // While the link is down the last figures would only repeat; the lost link was told.
    if (!station.device.linkUp) return;
    const auto ci = static_cast<std::size_t>(c);
    const ChannelState& ch = station.channels[ci];
    // Points written, not points decoded: frames are sent again until acknowledged.
    std::printf("cycle %u  step %d  points %ld  records waiting %u\n", ch.cycle, ch.stepIndex + 1,
                station.recording[ci].pointsWritten, station.device.recordsWaiting);
    std::fflush(stdout);
}

}  // namespace

int runCommand(const std::vector<std::string>& args) {
    const Options opt(
        args, {"--host", "--port", "--channel", "--prg", "--out", "--cycles", "--drain"}, {});
    auto session = std::make_unique<AnalyzerSession>();
    Station& station = session->station;
    const int c = chooseAnalyzerChannel(opt, station);
    const auto ci = static_cast<std::size_t>(c);
    const std::string prg = opt.required("--prg");
    const std::string out = opt.required("--out");
    const std::string drain = opt.text("--drain");
    std::vector<std::string> files = {out};
    if (!drain.empty()) files.push_back(drain);
    for (const std::string& name : files) {
        if (!resultFileName(name))
            throw std::invalid_argument(name + ": a result file is NAME.txt");
        // Before anything reaches the analyzer: a test whose files cannot be written is not begun.
        if (auto problem = resultFilesProblem(name)) return fail(*problem);
    }
    const FileLock lock(resultLockPath(out));
    if (!lock.held()) return fail(out + " is being recorded already: " + lock.refusal());

    if (auto problem = loadProgramChecked(station, c, prg)) return fail(*problem);
    // A channel run from the command line runs its own program, in no group.
    station.programSet.programs[ci].master = true;
    if (opt.has("--cycles")) {
        station.programSet.programs[ci].cyclesText =
            std::to_string(opt.number("--cycles", 1, 1, 9999998));
    }
    catchInterrupt();
    if (auto error = session->connect(kLinkWaitMs)) return interruptCount() ? 130 : fail(*error);
    const ChannelState& state = station.channels[ci];
    if (!drain.empty() && station.device.recordsWaiting > 0 && state.mode == kModeIdle) {
        if (auto error = drainChannel(*session, c, drain)) return fail(*error);
        std::printf("%s\n", resultSummary(drain, station.recording[ci].pointsWritten).c_str());
    }
    // Points are taken over only from here: a run refused now acknowledges nothing, so the
    // records of a test it does not own stay in the analyzer.
    installRecording(station);
    if (auto error = startTestOn(station, c, out)) {
        // A channel that is not free says what frees it.
        if (state.mode != kModeIdle) {
            return fail(*error + "; it runs a test: vezctl stop --host " + opt.text("--host") +
                        " --channel " + std::to_string(c + 1) + " stops it");
        }
        if (drain.empty() && station.device.recordsWaiting > 0) {
            return fail(*error +
                        "; --drain NAME.txt takes the waiting records into NAME.txt first");
        }
        return fail(*error);
    }
    if (!session->runUntil(
            kStartWaitMs, [&] { return state.hasRun || interruptCount() > 0; },
            [&] { progress(station, c); })) {
        return fail("the analyzer did not start the program on channel " + std::to_string(c + 1));
    }
    // Ctrl-C, or the analyzer finishing the program, brings the channel to idle with
    // "Стоп"; recording then waits for its last points. A second Ctrl-C gives up waiting, and so
    // does an analyzer that stays away: what it holds stays there.
    bool interrupted = false;
    std::int64_t stopAtMs = 0;
    const auto absent = [&] {
        const std::int64_t now = wallClockMs();
        return stopAtMs > 0 && now - stopAtMs >= kAbsentAnalyzerWaitMs &&
               session->link.downForMs(station, now) >= kAbsentAnalyzerWaitMs;
    };
    session->runUntil(
        0,
        [&] {
            const bool finishedInAnalyzer = state.mode == kModeFinished;
            if (stopAtMs == 0 && (interruptCount() > 0 || finishedInAnalyzer)) {
                stopAtMs = wallClockMs();
                interrupted = !finishedInAnalyzer;
                std::fprintf(stderr,
                             interrupted ? "stopping channel %d...\n"
                                         : "channel %d finished its program; taking its last "
                                           "points...\n",
                             c + 1);
                stopTest(station, c, currentDateTimeText());
            }
            return recordingEnded(station, c) || interruptCount() > 1 || absent();
        },
        [&] { progress(station, c); });
    progress(station, c);
    const long points = station.recording[ci].pointsWritten;
    if (!recordingEnded(station, c)) {
        const std::string held =
            "; what it has not sent stays in the analyzer: take it with vezctl stop --host " +
            opt.text("--host") + " --channel " + std::to_string(c + 1) + " --drain NAME.txt";
        std::printf("%s\n", resultSummary(out, points).c_str());
        if (absent()) {
            return fail("the analyzer at " + analyzerName(station) + " does not answer; channel " +
                        std::to_string(c + 1) + " was not seen to stop" + held);
        }
        return fail("gave up waiting for channel " + std::to_string(c + 1) + " to stop" + held);
    }
    std::printf("%s\n", resultSummary(out, points).c_str());
    return interrupted ? 130 : 0;
}

}  // namespace vez::ctl
