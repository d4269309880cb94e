#include "notify_command.h"

#include <cstdio>

#include "alerts/notifier.h"
#include "options.h"
#include "wall_clock_loop.h"

namespace vez::ctl {

int notifyCommand(const std::vector<std::string>& args) {
    const Options opt(args, {"--db", "--rules", "--look-ms"}, {});
    alerts::NotifyOptions options;
    options.target = opt.required("--db");
    options.rulesFile = opt.required("--rules");
    options.look = std::chrono::milliseconds(opt.number("--look-ms", 1000, 10, 60000));
    // Its output is a log (the journal): every line goes out as it is written.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    catchInterrupt();
    return alerts::runNotifier(
        options, [] { return interruptCount() > 0; }, stdout);
}

}  // namespace vez::ctl
