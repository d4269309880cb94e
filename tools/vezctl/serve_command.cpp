/*
 * Runs the dashboard in the foreground until Ctrl-C. The options become one DashboardOptions, the
 * routes are built from it, and the HTTP server hands its requests to the routes. Unusable option
 * values throw before the server is created. After that the main thread only polls the interrupt
 * count, ten times a second, and then stops the server.
 */
#include "serve_command.h"

#include <cstdio>
#include <stdexcept>
#include <thread>

#include "dashboard/dashboard_routes.h"
#include "dashboard/http_server.h"
#include "lab/db_target.h"
#include "options.h"
#include "program_verdict.h"
#include "wall_clock_loop.h"

namespace vez::ctl {
namespace {

using dashboard::DashboardOptions;

// "HOST:PORT", "[V6]:PORT" or ":PORT".
void parseListen(const std::string& text, DashboardOptions& o) {
    // The last colon splits the text, so "[::1]:8080" gives the host "[::1]", then "::1" without
    // brackets, and the port 8080.
    const std::size_t colon = text.rfind(':');
    if (colon == std::string::npos) throw std::invalid_argument("--listen HOST:PORT");
    std::string host = text.substr(0, colon);
    if (host.size() > 1 && host.front() == '[' && host.back() == ']') {
        host = host.substr(1, host.size() - 2);
    }
    // With ":8080" the host is empty and o keeps the one it already has.
    if (!host.empty()) o.host = host;
    // A small Options of its own gives this port the same parsing and range check as a --port
    // option.
    const Options port({"--port", text.substr(colon + 1)}, {"--port"}, {});
    o.port = static_cast<int>(port.number("--port", 8080, 0, 65535));
}

// "a.example,b.example" or the option given again.
std::vector<std::string> names(const std::string& list) {
    std::vector<std::string> out;
    for (std::size_t from = 0; from < list.size();) {
        // After the last comma find returns npos, which min turns into the end of the list. Empty
        // items are skipped: "a,,b" gives a and b.
        const std::size_t end = std::min(list.find(',', from), list.size());
        if (end > from) out.push_back(list.substr(from, end - from));
        from = end + 1;
    }
    return out;
}

}  // namespace

int serveCommand(const std::vector<std::string>& args, const std::string& program) {
    const Options opt(args, {"--db", "--listen", "--token-file", "--web", "--host-name"},
                      {"--behind-tls", "--control"});
    DashboardOptions o;
    o.target = opt.required("--db");
    if (const auto problem = lab::targetProblem(o.target)) throw std::invalid_argument(*problem);
    parseListen(opt.text("--listen", "127.0.0.1:8080"), o);
    if (opt.has("--token-file")) o.token = dashboard::readTokenFile(opt.text("--token-file"));
    o.hostNames = names(opt.text("--host-name"));
    o.behindTls = opt.has("--behind-tls");
    o.control = opt.has("--control");
    o.checkProgram = judgeProgram;
    o.webDir = dashboard::findWebDir(opt.text("--web"), VEZ_SOURCE_WEB_DIR, program);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const auto log = [](std::string_view line) {
        std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
        std::fflush(stderr);
    };
    dashboard::DashboardRoutes routes(o, log);
    catchInterrupt();
    dashboard::HttpLimits limits;
    // A .prg file is uploaded whole: 544 short lines, some 1.5 kB.
    if (o.control) limits.maxBody = 16 * 1024;
    // The handler keeps a reference to routes, which is declared earlier and so is destroyed after
    // the server.
    dashboard::HttpServer server(
        o.host, o.port, limits,
        [&routes](const dashboard::HttpRequest& r) { return routes.handle(r); }, log);
    const std::string shown = o.host.find(':') != std::string::npos ? "[" + o.host + "]" : o.host;
    // The port comes from the server and not from o, because --listen also accepts port 0.
    std::printf("dashboard at http://%s:%d/ (Ctrl-C stops it)\n", shown.c_str(), server.port());
    while (interruptCount() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    server.stop();
    std::printf("dashboard stopped\n");
    return 0;
}

}  // namespace vez::ctl
