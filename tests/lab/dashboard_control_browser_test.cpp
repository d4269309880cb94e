// Remote control in headless Chromium against a running lab: vez-sim, `vezctl record
// --allow-remote` recording channel 1, the ingester, and `vezctl serve --control` over the
// README's dashboard role, driven by tests/web/control.test.mjs: an operator uploads the example
// program, starts it on channel 3, sees the tile run and the test appear, stops it; a start on
// the busy channel 1 comes back refused with the workstation's reason on its tile; a viewer sees
// no buttons and its forged requests are refused; an admin reads it all in Журнал.

#include <gtest/gtest.h>

#include <cstdio>

#include "control_roles.h"
#include "lab_processes.h"
#include "recording/live_state_file.h"
#include "serve_process.h"

namespace vez::testing {
namespace {

class ControlBrowser : public LabProcessTest {};

TEST_F(ControlBrowser, AnOperatorStartsAndStopsATestFromTheBrowserAndAViewerCannot) {
    addWorkstations(1);
    ASSERT_FALSE(HasFatalFailure());
    Workstation& w = stations[0];
    // At the wall clock's pace: a started test runs for as long as the page needs.
    w.sim = std::make_unique<test::SimProcess>(std::vector<std::string>{
        "--address", lab_processes::address(0), "--cells", test::eight::cellList(), "--seed", "1"});
    auto args = w.recorderArgs();
    args.insert(args.end(), {"--start", "1=" + resultName(w, 1), "--allow-remote"});
    w.recorder = std::make_unique<test::RecorderProcess>(args, w.log);
    startIngester();
    waitForFirstPass();
    ASSERT_FALSE(HasFatalFailure());
    const std::string workstation = workstationName(w.dir.string());
    const auto until = Clock::now() + std::chrono::seconds(60);
    while (pg->count("SELECT count(*) FROM vez.channel_state WHERE channel = 1 AND mode_code "
                     "NOT IN (0, 1, 2)") == 0) {
        ASSERT_LT(Clock::now(), until) << "channel 1 never ran: " << slurp(w.log);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    pg->exec("lab",
             "CREATE ROLE vez_reader LOGIN; GRANT USAGE ON SCHEMA vez TO vez_reader; "
             "GRANT SELECT ON ALL TABLES IN SCHEMA vez TO vez_reader");
    addReadmeDashboardRole(*pg);
    addAccount(*pg, "oleg", "operator");
    addAccount(*pg, "vera", "viewer");
    addAccount(*pg, "anna", "admin");
    ASSERT_FALSE(HasFatalFailure());
    ServeProcess serve({"--db", pg->url("lab", "vez_dashboard"), "--control"},
                       scratch.file("serve.log"));
    const std::string out = scratch.file("browser.log");
    const std::string command =
        "cd '" + std::string(VEZ_SOURCE_DIR) + "' && VEZ_DASHBOARD_URL=" + serve.url() +
        " VEZ_OPERATOR=oleg:" + accountPassword("oleg") +
        " VEZ_VIEWER=vera:" + accountPassword("vera") +
        " VEZ_ADMIN=anna:" + accountPassword("anna") +
        " VEZ_PROGRAM=examples/supercap-esr-cycle.prg" + " VEZ_WORKSTATION='" + workstation +
        "' node tests/web/control.test.mjs >'" + out + "' 2>&1";
    const int status = std::system(command.c_str());
    EXPECT_EQ(status, 0) << slurp(out) << "\nvezctl serve said:\n"
                         << serve.output() << "\nthe recorder said:\n"
                         << slurp(w.log);
    // What the page saw happen, as the database has it.
    EXPECT_EQ(pg->count("SELECT count(*) FROM vez_control.requests WHERE channel = 3 AND "
                        "state = 'done'"),
              2)
        << "the start and the stop";
    EXPECT_EQ(pg->count("SELECT count(*) FROM vez_control.requests WHERE channel = 1 AND "
                        "state = 'refused'"),
              1);
    EXPECT_EQ(pg->count("SELECT count(*) FROM vez_control.requests WHERE requested_by = 'vera'"),
              0);
    EXPECT_EQ(serve.stop(), 0);
    stopRecorders();
}

}  // namespace
}  // namespace vez::testing
