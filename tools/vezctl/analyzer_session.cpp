#include "analyzer_session.h"

#include <cstdio>
#include <stdexcept>

#include "host_address.h"
#include "link/poll_loop.h"
#include "options.h"
#include "program/editor.h"
#include "recording/result_files.h"
#include "recording/result_headers.h"
#include "recording/test_commands.h"
#include "wall_clock_loop.h"

namespace vez::ctl {

int chooseAnalyzerChannel(const Options& opt, Station& station) {
    station.analyzer.address = hostAddress(opt.required("--host"), "--host");
    station.analyzer.port = static_cast<std::uint16_t>(opt.number("--port", 5003, 1, 65535));
    if (!opt.has("--channel")) throw std::invalid_argument("--channel is required");
    return static_cast<int>(opt.number("--channel", 0, 1, kChannels)) - 1;
}

std::optional<std::string> AnalyzerSession::connect(std::int64_t limitMs) {
    // A link that drops in the middle of a test comes back by itself.
    station.analyzer.autoConnect = true;
    connectAnalyzer(station, analyzer);
    const bool named = runUntil(limitMs, [this] {
        return (station.device.linkUp && station.device.deviceType != 0) || interruptCount() > 0;
    });
    if (interruptCount() > 0) return "interrupted before the analyzer answered";
    if (!named) return "no analyzer answers at " + analyzerName(station);
    return std::nullopt;
}

bool AnalyzerSession::runUntil(std::int64_t limitMs, const std::function<bool()>& done,
                               const std::function<void()>& everySecond) {
    return runLinkUntil(
        station, analyzer, limitMs,
        [&] {
            link.check(station);
            return done();
        },
        everySecond);
}

bool recordingEnded(const Station& station, int c) {
    return station.programSet.programs[static_cast<std::size_t>(c)].rawFileName.empty();
}

std::optional<std::string> beginDrain(Station& station, int c, const std::string& out) {
    const auto ci = static_cast<std::size_t>(c);
    installRecording(station);
    station.programSet.selected = c;
    // The file choice stores the editor into the channel: it must show the channel's program.
    showProgram(station, c);
    chooseResultFile(station, out);
    if (recordingEnded(station, c)) return "the result file " + out + " cannot be used";
    // No start comes that the end-of-test check would wait for.
    station.channels[ci].holdFinalise = false;
    resetChannelRecording(station.recording[ci]);
    // The cycle under way when the records were stored is kept, as a test's first is.
    station.recording[ci].saveCycle = true;
    const std::string now = currentDateTimeText();
    if (station.programSet.programs[ci].cycleFileOn) writeClkHeader(station, c, now);
    writeRawHeader(station, c);
    stopTest(station, c, now);
    return std::nullopt;
}

std::optional<std::string> drainChannel(AnalyzerSession& session, int c, const std::string& out) {
    Station& station = session.station;
    std::string& object = station.programSet.programs[static_cast<std::size_t>(c)].objectName;
    const std::string name = object;
    if (auto error = beginDrain(station, c, out)) return error;
    std::printf("taking the %u records waiting in the analyzer into %s\n",
                station.device.recordsWaiting, out.c_str());
    std::fflush(stdout);
    const int interrupts = interruptCount();
    session.runUntil(0, [&] {
        return recordingEnded(station, c) || interruptCount() > interrupts ||
               session.link.downForMs(station, wallClockMs()) >= kAbsentAnalyzerWaitMs;
    });
    // The end of the drained test clears the object's name, as a test's end does; the program
    // that runs next keeps its own.
    object = name;
    if (recordingEnded(station, c)) return std::nullopt;
    return "the analyzer's records were not all taken (" +
           std::to_string(station.device.recordsWaiting) + " still waiting in it)";
}

}  // namespace vez::ctl
