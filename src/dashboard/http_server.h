#pragma once
// The dashboard's HTTP server, on libmicrohttpd: a few socket threads that never wait on work,
// and a bounded queue of jobs for the routes. What one client can make it hold is bounded
// before its request is read: connections in all and from one address, the request line and
// headers together and the time to send them, the body (refused from its announced length when
// it says one), the time a connection may sit idle; nothing is inflated, and no Range is served.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "dashboard/http_exchange.h"

struct MHD_Daemon;

namespace vez::dashboard {

struct HttpLimits {
    unsigned connections = 1024;           // open at once, in all
    unsigned perAddress = 256;             // from one client address
    std::size_t connectionMemory = 16384;  // request line, headers and socket buffers
    unsigned idleSeconds = 10;             // a connection that sends and takes nothing ends
    unsigned headerSeconds = 10;           // for a request's line and headers, sent whole
    std::size_t maxBody = 4096;
    int socketThreads = 2;
    int workers = 8;               // routes at once (each may hold a database connection)
    std::size_t maxWaiting = 512;  // requests queued for a worker; beyond, 503
    int maxStreams = 2;            // streamed answers (downloads) at once
    std::size_t streamBuffer = 256 * 1024;
};

using HttpHandler = std::function<HttpResponse(const HttpRequest&)>;
using HttpLog = std::function<void(std::string_view)>;

class HttpServer {
public:
    // Listens on host:port (0: any free port) at once. Throws std::invalid_argument when it
    // cannot. The handler runs on the worker threads; whatever it throws becomes a 500 and a
    // line in the log.
    HttpServer(const std::string& host, int port, HttpLimits limits, HttpHandler handler,
               HttpLog log);
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    int port() const { return port_; }
    // Answers what it has taken, then closes every connection.
    void stop();

    struct State;

private:
    std::unique_ptr<State> state_;
    MHD_Daemon* daemon_ = nullptr;
    int port_ = 0;
};

}  // namespace vez::dashboard
