/*
 * Runs an unattended calibration or verification of the chosen analyzer channels. Options and the
 * access code are checked first, then the analyzer, switch and serial instruments are brought up
 * under a time limit, and only then is the service started. Both phases, and the short one after
 * an abort, go through Bench::runUntil, which drives the link and service timers over one shared
 * Station. The callbacks passed to it read that Station to decide when a phase ends. The report
 * lines collected there are saved at the end, under a name that depends on whether the run
 * completed.
 */
#include "service_command.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <string_view>
#include <system_error>

#include "access_prompt.h"
#include "core/atomic_file.h"
#include "core/device_model.h"
#include "core/settings_file.h"
#include "host_address.h"
#include "link/poll_loop.h"
#include "link/switch_link.h"
#include "link_watch.h"
#include "options.h"
#include "platform/posix_serial_channel.h"
#include "platform/posix_tcp_channel.h"
#include "platform/serial_path.h"
#include "recording/result_headers.h"
#include "service/calibration.h"
#include "service/service_report.h"
#include "service/service_run.h"
#include "service/service_timers.h"
#include "service/verification.h"
#include "wall_clock_loop.h"

namespace vez::ctl {
namespace {

// Limits the whole preparation: the analyzer naming its model, the switch link, both serial ports
// and the channels becoming ready.
constexpr std::int64_t kReadyWaitMs = 15'000;

int fail(const std::string& text) {
    std::fprintf(stderr, "vezctl service: %s\n", text.c_str());
    return 1;
}

// "1,2,5": channel numbers 1..8.
std::array<bool, kChannels> channelList(const std::string& text) {
    // A channel named twice just sets the same flag again.
    std::array<bool, kChannels> chosen{};
    std::size_t at = 0;
    // The <= lets an empty last item be looked at, so "1," and an empty list are refused. For
    // "1,2" the position goes 0, 2, 4 and passes the size 3, which ends the loop.
    while (at <= text.size()) {
        const std::size_t end = std::min(text.find(',', at), text.size());
        const std::string item = text.substr(at, end - at);
        if (item.size() != 1 || item[0] < '1' || item[0] > '8') {
            throw std::invalid_argument(
                "--channels takes channel numbers 1..8 separated by commas");
        }
        chosen[static_cast<std::size_t>(item[0] - '1')] = true;
        at = end + 1;
    }
    return chosen;
}

// Keeps the Station and its four device channels together, so that every phase of a run works on
// the same state and the same connections. It must outlive the connections opened through it,
// which are given references to its members.
struct Bench {
    Station station;
    PosixTcpChannel analyzer, switchChannel;
    PosixSerialChannel meter, supply;
    LinkWatch link;

    // The link's timers and the service's, until `done` holds or `limitMs` passed.
    bool runUntil(int speed, std::int64_t limitMs, const std::function<bool()>& done,
                  const std::function<void()>& everySecond) {
        // Made anew for each call, so no service timer carries over from one phase to the next.
        // The two lambdas below hold it by reference and are used only within this call.
        ServiceTimers service(wallClockMs(), speed, wallClockMs);
        const MoreTimers more{[&](std::int64_t now) {
                                  service.runUntil(now, station, {switchChannel, meter, supply});
                              },
                              [&] { return service.nextDue(); }};
        return runLinkUntil(
            station, analyzer, limitMs, done,
            [&] {
                link.check(station);
                everySecond();
            },
            &more);
    }
};

// Where an unfinished run leaves its lines: beside the report, never in its place.
std::string partialReportPath(const std::string& report) {
    // "cal.txt" becomes "cal.partial.txt" and "cal.log" becomes "cal.log.partial.txt". A bare
    // ".txt" has no name before the suffix, so it is kept whole and gives ".txt.partial.txt".
    const std::string_view txt = ".txt";
    const bool named = report.size() > txt.size() && report.ends_with(txt);
    return report.substr(0, named ? report.size() - txt.size() : report.size()) + ".partial.txt";
}

// The first chosen channel beyond the analyzer's, once it has named its model.
std::optional<int> missingChannel(const Station& s) {
    // A count of zero means that the analyzer has not named its model yet, so nothing can be
    // called missing.
    if (s.device.channelCount == 0) return std::nullopt;
    // Indexes start at 0 and the answer at 1: with 4 channels and 1, 5 chosen, the search starts
    // at index 4 and returns 5.
    for (int c = s.device.channelCount; c < kChannels; ++c) {
        if (s.service.channels[static_cast<std::size_t>(c)]) return c + 1;
    }
    return std::nullopt;
}

std::string missingChannelText(const Station& s, int channel) {
    const std::string_view model = modelName(s.device.deviceType);
    return "channel " + std::to_string(channel) + " does not exist on " +
           (model.empty() ? std::string("this analyzer") : "a " + std::string(model)) +
           " (channels 1.." + std::to_string(s.device.channelCount) + ")";
}

// "the meter's port COM 9 (/dev/ttyS8) cannot be opened" for each port that failed.
bool reportFailedPorts(const Station& s) {
    // Both ports are checked before returning, so two failures give two messages. The stored index
    // is one less than the COM number: 8 is shown as COM 9.
    bool failed = false;
    const auto check = [&](const char* who, PortState state, int index) {
        if (state != PortState::Failed) return;
        failed = true;
        std::fprintf(stderr, "vezctl service: the %s's port COM %d (%s) cannot be opened\n", who,
                     index + 1, serialDevicePath(index + 1).c_str());
    };
    check("meter", s.meter.port, s.service.meterPort);
    check("supply", s.supply.port, s.service.supplyPort);
    return failed;
}

// The step the channel under service is at, as its progress labels show it.
void printProgress(const Station& station) {
    const ServiceRun& run = station.serviceRun;
    const auto view = progressView(
        station, run.calibrationRunning ? calibrationProcedure() : verificationProcedure());
    if (!view) return;
    std::string current = "waiting for the analyzer";
    for (const ProgressLine& l : view->lines) {
        // Cuts the two-character prefix and the trailing blanks. In a label of two prefix
        // characters, "Zero" and padding, the last letter is at index 5, so 5 - 1 = 4 characters
        // are taken from index 2.
        if (l.current) current = l.text.substr(2, l.text.find_last_not_of(' ') - 1);
    }
    std::printf("channel %d  step %d  %ds  %s  (%zu report lines)\n",
                station.requests.serviceChannel, run.procedureStep + 1, run.stepSeconds,
                current.c_str(), station.serviceReport.lines.size());
    std::fflush(stdout);
}

}  // namespace

// Returns 0 when every chosen channel was served, 130 after an interrupt and 1 for other failures;
// wrong options throw std::invalid_argument. An abort whose partial report cannot be saved returns
// 1, since the save comes first.
int serviceCommand(const std::vector<std::string>& args) {
    const Options opt(args,
                      {"--host", "--port", "--switch", "--switch-port", "--meter-com",
                       "--supply-com", "--channels", "--report", "--dir", "--speed"},
                      {"--calibrate", "--verify", "--coarse"});
    // The two flags are equal when both or neither is given, so one comparison refuses both cases.
    if (opt.has("--calibrate") == opt.has("--verify")) {
        throw std::invalid_argument("choose one of --calibrate and --verify");
    }
    const std::string report = opt.required("--report");
    const std::string partial = partialReportPath(report);
    auto bench = std::make_unique<Bench>();
    Station& s = bench->station;
    if (opt.has("--dir")) {
        // Only for the access code the workstation keeps there.
        loadSettings(s, opt.text("--dir"));
        while (!s.messages.empty()) s.messages.take();
    }
    // These assignments come after loadSettings, so the command line wins over any loaded value.
    s.analyzer.address = hostAddress(opt.required("--host"), "--host");
    s.analyzer.port = static_cast<std::uint16_t>(opt.number("--port", 5003, 1, 65535));
    s.switchConnection.address = hostAddress(opt.required("--switch"), "--switch");
    s.switchConnection.port =
        static_cast<std::uint16_t>(opt.number("--switch-port", 5003, 1, 65535));
    // COM numbers are typed from 1 and stored from 0, so the default supply port 4 is kept as 3.
    s.service.meterPort = static_cast<int>(opt.number("--meter-com", 1, 1, 99)) - 1;
    s.service.supplyPort = static_cast<int>(opt.number("--supply-com", 4, 1, 99)) - 1;
    s.service.channels = channelList(opt.required("--channels"));
    s.service.useMeter = s.service.useSupply = s.service.useSwitch = true;
    ServiceRun& run = s.serviceRun;
    run.calibrationChosen = opt.has("--calibrate");
    run.automaticChosen = true;
    run.coarseSetters = opt.has("--coarse");
    const int speed = static_cast<int>(opt.number("--speed", 1, 1, 20));
    // Before anything reaches the analyzer: a run whose report could not be kept is not begun.
    for (const std::string& path : {report, partial}) {
        if (const std::error_code why = atomicWriteProblem(path)) {
            return fail("the report cannot be written to " + path + ": " + why.message());
        }
    }

    const auto code = readAccessCode();
    if (!code) return fail("no access code was given");
    // The outcome is not returned; it shows in run.serviceUnlocked.
    enterServicePassword(s, *code);
    if (!run.serviceUnlocked) return fail("the access code is wrong");

    installServiceRun(s);
    installSwitch(s, bench->switchChannel);
    catchInterrupt();
    connectAnalyzer(s, bench->analyzer);
    connectSwitch(s, bench->switchChannel);
    // Until the analyzer has named its model and the serial tick has tried both ports.
    const auto portsTried = [&] {
        return s.meter.port != PortState::Closed && s.supply.port != PortState::Closed;
    };
    const auto portFailed = [&] {
        return s.meter.port == PortState::Failed || s.supply.port == PortState::Failed;
    };
    // The wait ends early for failures as well as for success, so ready being true does not yet
    // mean that the service may start. The checks below tell the cases apart, and their order
    // decides which message is given.
    const bool ready = bench->runUntil(
        speed, kReadyWaitMs,
        [&] {
            if (interruptCount() > 0) return true;
            if (s.device.deviceType == 0) return false;
            return missingChannel(s) || (portsTried() && (portFailed() || startAllowed(s)));
        },
        [] {});
    if (interruptCount() > 0) return 130;
    if (s.device.deviceType != 0) {
        if (const auto channel = missingChannel(s)) return fail(missingChannelText(s, *channel));
    }
    if (reportFailedPorts(s)) return 1;
    // The wait ran out. The causes are tested from the connection inwards: without an analyzer
    // link, the state of the channels would say nothing.
    if (!ready) {
        if (!s.device.linkUp) return fail("no analyzer answers at " + s.analyzer.address);
        if (!s.switchState.switchLinkUp) {
            return fail("no switch answers at " + s.switchConnection.address);
        }
        return fail("the chosen channels are not all idle in the analyzer");
    }
    startService(s, currentDateTimeText());
    bool aborted = false;
    bench->runUntil(
        speed, 0,
        [&] {
            // The run.open() test keeps a Ctrl-C that arrives after the run has closed from
            // marking a finished run as aborted.
            if (interruptCount() > 0 && run.open()) {
                std::fprintf(stderr, "aborting...\n");
                abortService(s);
                aborted = true;
            }
            return !run.open();
        },
        [&] { printProgress(s); });
    if (aborted) {
        // Let the stop packets and the instruments' last commands go out.
        bench->runUntil(
            speed, 2000, [] { return false; }, [] {});
    }
    // Only a run that served every chosen channel moves past the last one.
    const bool succeeded = !aborted && s.requests.serviceChannel > s.device.channelCount;
    const std::string& kept = succeeded ? report : partial;
    // A run that ended before its first line leaves no file; the exit code still tells how it
    // went.
    if (!s.serviceReport.lines.empty()) {
        if (!saveReport(s, kept)) return fail("the report cannot be written to " + kept);
        std::printf(succeeded ? "report: %s\n" : "partial report: %s (the run did not complete)\n",
                    kept.c_str());
    }
    if (aborted) return 130;
    return succeeded ? 0 : 1;
}

}  // namespace vez::ctl
