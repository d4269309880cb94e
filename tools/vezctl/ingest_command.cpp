/*
 * Runs the ingester in one of two ways: continuously over workstation directories, or once for a
 * single named test. The repeatable --dir is taken out by hand first, and the remaining arguments
 * go through Options.
 */
#include "ingest_command.h"

#include <cstdio>
#include <stdexcept>

#include "lab/ingester.h"
#include "options.h"
#include "wall_clock_loop.h"

namespace vez::ctl {

int ingestCommand(const std::vector<std::string>& args) {
    // --dir may come more than once; the other options once each.
    lab::IngestOptions options;
    std::vector<std::string> rest;
    for (std::size_t k = 0; k < args.size(); ++k) {
        if (args[k] == "--dir") {
            if (k + 1 == args.size()) throw std::invalid_argument("--dir needs a directory");
            // The increment consumes the directory as well, so "--dir A --once --dir B" leaves
            // only "--once" in rest.
            options.dirs.push_back(args[++k]);
        } else {
            rest.push_back(args[k]);
        }
    }
    const Options opt(rest, {"--db", "--test", "--workstation", "--poll-ms"}, {"--once"});
    options.target = opt.required("--db");
    // Its output is a log (the journal): every line goes out as it is written.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    // One-test mode returns here, before the interrupt handler is installed.
    if (opt.has("--test")) {
        if (!options.dirs.empty() || opt.has("--once")) {
            throw std::invalid_argument("--test reads one test; it takes no --dir or --once");
        }
        return lab::backfillTest(options.target, opt.text("--test"), opt.text("--workstation"),
                                 stdout);
    }
    if (options.dirs.empty()) throw std::invalid_argument("--dir DIR or --test NAME.txt");
    options.once = opt.has("--once");
    options.poll = std::chrono::milliseconds(opt.number("--poll-ms", 200, 10, 60000));
    // Installed before the loop starts, so that the first Ctrl-C is counted and the callback below
    // tells the ingester to stop.
    catchInterrupt();
    return lab::runIngester(
        options, [] { return interruptCount() > 0; }, stdout);
}

}  // namespace vez::ctl
