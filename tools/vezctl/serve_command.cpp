#include "serve_command.h"

#include <cstdio>
#include <stdexcept>
#include <thread>

#include "dashboard_access.h"
#include "dashboard_server.h"
#include "options.h"
#include "wall_clock_loop.h"

namespace vez::ctl {
namespace {

// "HOST:PORT", "[V6]:PORT" or ":PORT".
void parseListen(const std::string& text, DashboardOptions& o) {
    const std::size_t colon = text.rfind(':');
    if (colon == std::string::npos) throw std::invalid_argument("--listen HOST:PORT");
    std::string host = text.substr(0, colon);
    if (host.size() > 1 && host.front() == '[' && host.back() == ']') {
        host = host.substr(1, host.size() - 2);
    }
    if (!host.empty()) o.host = host;
    const Options port({"--port", text.substr(colon + 1)}, {"--port"}, {});
    o.port = static_cast<int>(port.number("--port", 8080, 0, 65535));
}

}  // namespace

int serveCommand(const std::vector<std::string>& args, const std::string& program) {
    const Options opt(args, {"--db", "--listen", "--token-file", "--web"}, {});
    DashboardOptions o;
    o.target = opt.required("--db");
    parseListen(opt.text("--listen", "127.0.0.1:8080"), o);
    if (opt.has("--token-file")) o.token = readTokenFile(opt.text("--token-file"));
    o.webDir = findWebDir(opt.text("--web"), program);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    DashboardServer server(o, stderr);
    catchInterrupt();
    std::thread http([&server] { server.run(); });
    const std::string shown = o.host.find(':') != std::string::npos ? "[" + o.host + "]" : o.host;
    std::printf("dashboard at http://%s:%d/ (Ctrl-C stops it)\n", shown.c_str(), server.port());
    while (interruptCount() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    server.stop();
    http.join();
    std::printf("dashboard stopped\n");
    return 0;
}

}  // namespace vez::ctl
