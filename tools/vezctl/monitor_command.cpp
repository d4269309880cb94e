#include "monitor_command.h"

#include <cstdio>

#include "host_address.h"
#include "link/poll_loop.h"
#include "live_report.h"
#include "options.h"
#include "wall_clock_loop.h"

namespace vez::ctl {

int monitorCommand(const std::vector<std::string>& args) {
    const Options opt(args, {"--host", "--port", "--seconds"}, {"--json"});
    Station station;
    station.analyzer.address = hostAddress(opt.required("--host"), "--host");
    station.analyzer.port = static_cast<std::uint16_t>(opt.number("--port", 5003, 1, 65535));
    station.analyzer.autoConnect = true;
    const long seconds = opt.number("--seconds", 0, 0, 100'000'000);
    const bool json = opt.has("--json");
    // No point intake is installed: the monitor acknowledges nothing, so every record
    // stays in the analyzer's memory for the workstation that records it.
    PosixTcpChannel analyzer;
    connectAnalyzer(station, analyzer);
    catchInterrupt();
    runLinkUntil(
        station, analyzer, seconds * 1000, [] { return interruptCount() > 0; },
        [&] {
            const std::string report = json ? liveJson(station) + "\n" : liveText(station);
            std::fputs(report.c_str(), stdout);
            std::fflush(stdout);
        });
    return 0;
}

}  // namespace vez::ctl
