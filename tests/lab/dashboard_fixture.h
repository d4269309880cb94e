#pragma once
// A lab database the real recording code and ingester filled, and `vezctl serve` over it through
// a role that may only read.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "lab_fixture.h"
#include "serve_process.h"

namespace vez::testing {

using nlohmann::json;

class DashboardTest : public LabTest {
protected:
    void SetUp() override {
        LabTest::SetUp();
        // The dashboard reads through a role that may only read.
        pg->exec("lab",
                 "CREATE ROLE vez_reader LOGIN PASSWORD 'reader-pw'; GRANT USAGE ON SCHEMA vez "
                 "TO vez_reader; GRANT SELECT ON ALL TABLES IN SCHEMA vez TO vez_reader");
        std::ofstream(pg->passFile(), std::ios::app)
            << "127.0.0.1:" << pg->port() << ":*:vez_reader:reader-pw\n";
    }
    // A test of three cycles of 60 points a step, 10 s apart, read into the database.
    long long recordTest() {
        station.device.linkUp = true;
        station.channels[0].mode = 11;
        liveStateTick(station);
        chooseAndStart();
        station.channels[0].holdFinalise = false;
        for (std::uint32_t cycle = 1; cycle <= 3; ++cycle) feedCycle(cycle, 60);
        liveStateTick(station);
        ingest();
        return pg->count("SELECT test_id FROM vez.tests");
    }
    void serve(const std::vector<std::string>& more = {}) {
        std::vector<std::string> args = {"--db", pg->url("lab", "vez_reader")};
        args.insert(args.end(), more.begin(), more.end());
        // A log of its own for each start: a restarted server is not found by the old one's line.
        server =
            std::make_unique<ServeProcess>(args, path("serve" + std::to_string(++serves) + ".log"));
        http = server->client();
    }
    json get(const std::string& target, int status = 200) {
        const auto r = http->Get(target.c_str());
        EXPECT_TRUE(r) << target;
        if (!r) return {};
        EXPECT_EQ(r->status, status) << target << ": " << r->body;
        return json::parse(r->body, nullptr, false);
    }
    std::string tokenFile(const std::string& token, mode_t mode = 0600) {
        const std::string p = path("token" + std::to_string(++tokens));
        std::ofstream(p) << token << "\n";
        ::chmod(p.c_str(), mode);
        return p;
    }

    std::unique_ptr<ServeProcess> server;
    std::unique_ptr<httplib::Client> http;
    int tokens = 0;
    int serves = 0;
};

}  // namespace vez::testing
