#pragma once
// The dashboard's answer to each request: the name it was asked under, who asks, then the
// login form, the pages and their files, the read-only API, and with remote control on, what
// accounts may change (control_routes.h).

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dashboard/api_answers.h"
#include "dashboard/control_routes.h"
#include "dashboard/dashboard_access.h"
#include "dashboard/db_pool.h"
#include "dashboard/host_names.h"
#include "dashboard/http_server.h"
#include "dashboard/web_files.h"

namespace vez::dashboard {

struct DashboardOptions {
    std::string target;  // the lab database, as `--db` names it
    std::string host = "127.0.0.1";
    int port = 8080;  // 0: any free port
    std::optional<std::string> token;
    std::vector<std::string> hostNames;  // more names it is reached by
    bool behindTls = false;              // a proxy serves it over HTTPS: cookies are Secure
    std::string webDir;
    int connections = 8;
    std::chrono::seconds sessionLife{12 * 3600};
    // Remote control: people log in by accounts, which may change what their roles allow.
    bool control = false;
    ProgramChecker checkProgram;
};

class DashboardRoutes {
public:
    // Throws std::invalid_argument for options that may not be served (another address than the
    // loopback without a token).
    DashboardRoutes(const DashboardOptions& options, HttpLog log);
    HttpResponse handle(const HttpRequest& request);

private:
    HttpResponse route(const HttpRequest& request, const Target& target, bool api);
    HttpResponse login(const HttpRequest& request);
    HttpResponse loginAnswer(const LoginResult& result);

    bool behindTls_;
    HostNames hosts_;
    DashboardAccess access_;
    WebFiles web_;
    DbPool pool_;
    ApiAnswers api_;
    ControlRoutes control_;
};

}  // namespace vez::dashboard
