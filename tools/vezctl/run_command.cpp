#include "run_command.h"

#include <cstdio>
#include <memory>

#include "link/poll_loop.h"
#include "options.h"
#include "platform/posix_tcp_channel.h"
#include "program/prg_file.h"
#include "recording/result_headers.h"
#include "recording/test_commands.h"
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

struct Run {
    Station station;
    PosixTcpChannel analyzer;
    int channel = 0;

    bool runUntil(std::int64_t limitMs, const std::function<bool()>& done, bool report) {
        return runLinkUntil(station, analyzer, limitMs, done, [this, report] {
            if (report) progress();
        });
    }
    void progress() const {
        const ChannelState& ch = station.channels[static_cast<std::size_t>(channel)];
        // Points written, not points decoded: frames are sent again until acknowledged.
        std::printf("cycle %u  step %d  points %ld  records waiting %u\n", ch.cycle,
                    ch.stepIndex + 1,
                    station.recording[static_cast<std::size_t>(channel)].pointsWritten,
                    station.device.recordsWaiting);
        std::fflush(stdout);
    }
    // The end-of-test check clears the file name once the channel is idle and drained.
    bool finished() const {
        return station.programSet.programs[static_cast<std::size_t>(channel)].rawFileName.empty();
    }
};

}  // namespace

int runCommand(const std::vector<std::string>& args) {
    const Options opt(args, {"--host", "--port", "--channel", "--prg", "--out", "--cycles"}, {});
    auto run = std::make_unique<Run>();
    Station& station = run->station;
    station.analyzer.address = opt.required("--host");
    station.analyzer.port = static_cast<std::uint16_t>(opt.number("--port", 5003, 1, 65535));
    if (!opt.has("--channel")) throw std::invalid_argument("--channel is required");
    run->channel = static_cast<int>(opt.number("--channel", 0, 1, kChannels)) - 1;
    const std::string prg = opt.required("--prg");
    const std::string out = opt.required("--out");
    if (!resultFileName(out)) {
        throw std::invalid_argument("--out takes a file name ending in .txt");
    }
    const int c = run->channel;

    installRecording(station);
    if (!loadProgramInto(station, c, prg)) {
        printMessages(station);
        return fail("the program file " + prg + " cannot be used");
    }
    if (opt.has("--cycles")) {
        station.programSet.programs[static_cast<std::size_t>(c)].cyclesText =
            std::to_string(opt.number("--cycles", 1, 1, 9999998));
    }
    catchInterrupt();
    connectAnalyzer(station, run->analyzer);
    if (!run->runUntil(
            kLinkWaitMs, [&] { return station.device.linkUp && station.device.deviceType != 0; },
            false)) {
        return fail("no analyzer answers at " + station.analyzer.address + ":" +
                    std::to_string(station.analyzer.port));
    }
    if (auto error = startTestOn(station, c, out)) return fail(*error);
    const ChannelState& state = station.channels[static_cast<std::size_t>(c)];
    if (!run->runUntil(kStartWaitMs, [&] { return state.hasRun || interruptCount() > 0; }, true)) {
        return fail("the analyzer did not start the program on channel " + std::to_string(c + 1));
    }
    // Ctrl-C, or the analyzer finishing the program, brings the channel to idle with
    // "Стоп"; recording then waits for its last points. A second Ctrl-C gives up waiting.
    bool stopped = false;
    bool interrupted = false;
    run->runUntil(
        0,
        [&] {
            const bool finishedInAnalyzer = state.mode == kModeFinished;
            if (!stopped && (interruptCount() > 0 || finishedInAnalyzer)) {
                stopped = true;
                interrupted = !finishedInAnalyzer;
                std::fprintf(stderr, "stopping channel %d...\n", c + 1);
                stopTest(station, c, currentDateTimeText());
            }
            return run->finished() || interruptCount() > 1;
        },
        true);
    run->progress();
    if (!run->finished()) {
        return fail("gave up waiting for channel " + std::to_string(c + 1) + " to stop");
    }
    return interrupted ? 130 : 0;
}

}  // namespace vez::ctl
