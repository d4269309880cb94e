// The dashboard in headless Chromium against a running lab: two simulated analyzers recording
// sixteen channels, the ingester, and vezctl serve behind a token, driven by the puppeteer tests
// of tests/web (overview tiles changing, a test searched for, opened, zoomed and downloaded, the
// events; no console errors, no failed requests).

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <fstream>

#include "lab_processes.h"
#include "serve_process.h"

namespace vez::testing {
namespace {

class DashboardBrowser : public LabProcessTest {
protected:
    // The dashboard's role, once the ingester has made the schema.
    void addReader() {
        const auto until = Clock::now() + std::chrono::seconds(60);
        while (pg->count("SELECT count(*) FROM pg_namespace WHERE nspname = 'vez'") == 0 ||
               pg->count("SELECT count(*) FROM pg_tables WHERE tablename = 'cycle_spans'") == 0) {
            ASSERT_LT(Clock::now(), until) << "the ingester made no schema: " << slurp(ingestLog);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        pg->exec("lab",
                 "CREATE ROLE vez_reader LOGIN PASSWORD 'reader-pw'; GRANT USAGE ON SCHEMA vez "
                 "TO vez_reader; GRANT SELECT ON ALL TABLES IN SCHEMA vez TO vez_reader");
        std::ofstream(pg->passFile(), std::ios::app)
            << "127.0.0.1:" << pg->port() << ":*:vez_reader:reader-pw\n";
    }
};

TEST_F(DashboardBrowser, EveryPageWorksInChromiumWithALiveLab) {
    addWorkstations(2);
    ASSERT_FALSE(HasFatalFailure());
    startIngester();
    addReader();
    ASSERT_FALSE(HasFatalFailure());
    startRecording();
    if (HasFatalFailure()) return;
    const std::string token = "browser-Token-5f0c1d2e3a4b";
    const std::string tokenFile = scratch.file("token");
    std::ofstream(tokenFile) << token << "\n";
    ::chmod(tokenFile.c_str(), 0600);
    ServeProcess serve({"--db", pg->url("lab", "vez_reader"), "--token-file", tokenFile},
                       scratch.file("serve.log"));
    const std::string out = scratch.file("browser.log");
    const std::string command = "cd '" + std::string(VEZ_SOURCE_DIR) +
                                "' && VEZ_DASHBOARD_URL=" + serve.url() +
                                " VEZ_DASHBOARD_TOKEN=" + token +
                                " node tests/web/dashboard.test.mjs >'" + out + "' 2>&1";
    const int status = std::system(command.c_str());
    EXPECT_EQ(status, 0) << slurp(out) << "\nvezctl serve said:\n" << serve.output();
    EXPECT_EQ(serve.stop(), 0);
    stopRecorders();
}

}  // namespace
}  // namespace vez::testing
