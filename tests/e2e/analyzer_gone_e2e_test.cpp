#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <chrono>
#include <string>
#include <vector>

#include "../vezctl/run_vezctl.h"
#include "recorder_process.h"
#include "scratch_dir.h"
#include "sim_process.h"

namespace vez {
namespace {

// `vezctl run` waited for good when stopped with its analyzer gone. The other commands that
// talk to an analyzer, checked for the same: each ends at SIGTERM with the analyzer killed (or
// silent), as it says it does, and those that keep a log say that the link was lost.
TEST(AnalyzerGone, RecordMonitorAndServiceEndAtSigtermWithTheAnalyzerKilled) {
    struct Case {
        const char* command;
        const char* runningWhen;  // what it says once it works with the analyzer
        int status;
        const char* endsSaying;  // empty: nothing to say
        bool saysLost;
    };
    const Case cases[] = {
        {"record", "channel 1 started", 0, "stopped; settings saved", true},
        {"monitor", "records waiting", 0, "", false},
        {"service", " up\n", 130, "", true},
    };
    ::setenv("VEZ_ACCESS_CODE", "8203", 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        const testing::ScratchDir scratch;
        const std::string d = scratch.path().string();
        const bool service = std::string(c.command) == "service";
        // The service's meter and supply: the simulator's, on pseudo-terminals in the scratch.
        ::setenv("VEZ_COM_DIR", d.c_str(), 1);
        std::vector<std::string> simOptions = {"--speed", "50", "--cell", "supercap"};
        if (service) simOptions.insert(simOptions.end(), {"--com-dir", d});
        test::SimProcess sim(simOptions);
        ASSERT_GT(sim.port(), 0);
        const std::string port = std::to_string(sim.port());
        std::vector<std::string> args;
        if (std::string(c.command) == "record") {
            const std::string prg =
                std::string(VEZ_SOURCE_DIR) + "/examples/supercap-esr-cycle.prg";
            ASSERT_EQ(vezctlWithin(20, "settings --dir " + d + " --host 127.0.0.2 --prg " + prg,
                                   scratch.file("err.txt"))
                          .status,
                      0);
            args = {"--dir", d, "--port", port, "--start", "1=" + d + "/cap.txt"};
        } else if (std::string(c.command) == "monitor") {
            args = {"--host", "127.0.0.2", "--port", port};
        } else {
            ASSERT_TRUE(service);
            // No switch answers: it waits for one, with the analyzer's link up.
            args = {"--verify",  "--channels",    "1",      "--report", d + "/report.txt",
                    "--host",    "127.0.0.2",     "--port", port,       "--switch",
                    "127.0.0.2", "--switch-port", "9"};
        }
        const std::string log = scratch.file("log.txt");
        test::RecorderProcess process(args, log, c.command);
        ASSERT_TRUE(test::logSays(log, c.runningWhen, std::chrono::seconds(30))) << slurp(log);
        // The service's instruments live in the simulator too: it falls silent instead, as a
        // machine that has hung, so that they stay.
        if (service) {
            sim.pause();
        } else {
            sim.stop();
        }
        if (c.saysLost) {
            EXPECT_TRUE(
                test::logSays(log, "link to 127.0.0.2:" + port + " lost", std::chrono::seconds(20)))
                << slurp(log);
        }
        ::kill(process.pid(), SIGTERM);
        const auto status = process.waitWithin(std::chrono::seconds(20));
        ASSERT_TRUE(status) << "it did not end\n" << slurp(log);
        EXPECT_EQ(*status, c.status) << slurp(log);
        EXPECT_NE(slurp(log).find(c.endsSaying), std::string::npos) << slurp(log);
    }
}

}  // namespace
}  // namespace vez
