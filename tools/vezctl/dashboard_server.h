#pragma once
// `vezctl serve`: the lab's read-only web dashboard. Pages and scripts from the web directory,
// the JSON of lab/dashboard_queries.h under /api/, CSV downloads; every request checked by
// DashboardAccess; nothing that writes.

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

namespace httplib {
class Server;
}

namespace vez::ctl {

class DbPool;

struct DashboardOptions {
    std::string target;  // the lab database, as `--db` names it
    std::string host = "127.0.0.1";
    int port = 8080;  // 0: any free port
    std::optional<std::string> token;
    std::string webDir;
    int connections = 8;
};

// The pages and scripts installed with the program: beside it (../share/vez/web) or, in a
// build tree, the source's. Throws std::invalid_argument when uPlot is missing from it.
std::string findWebDir(const std::string& given, const std::string& program);

class DashboardServer {
public:
    // Throws std::invalid_argument for options that may not be served (another address than the
    // loopback without a token) or an address that cannot be bound.
    DashboardServer(DashboardOptions options, std::FILE* log);
    ~DashboardServer();
    DashboardServer(const DashboardServer&) = delete;
    DashboardServer& operator=(const DashboardServer&) = delete;

    int port() const { return port_; }
    // Serves until stop().
    void run();
    void stop();

private:
    void routes();

    DashboardOptions options_;
    std::FILE* log_;
    std::unique_ptr<DbPool> pool_;
    std::unique_ptr<httplib::Server> http_;
    int port_ = 0;
    struct Overview;
    std::unique_ptr<Overview> overview_;
};

}  // namespace vez::ctl
