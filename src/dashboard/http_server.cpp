/*
 * Runs the HTTP side on libmicrohttpd: its socket threads gather each request, a worker from the
 * job queue makes the answer, and a socket thread sends it. While a worker has a request, its
 * connection is suspended, so slow handlers do not hold up the socket threads. An Exchange carries
 * the request and its answer between the calls MHD makes for it. A streamed answer also gets a
 * maker thread, which writes into a bounded pipe that MHD reads from. State is shared by all the
 * callbacks and has to outlive the daemon, which is why stop() follows a strict order.
 */
#include "dashboard/http_server.h"

#include <arpa/inet.h>
#include <microhttpd.h>
#include <netdb.h>

#include <atomic>
#include <cstring>
#include <list>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>

#include "core/number_text.h"
#include "dashboard/byte_pipe.h"
#include "dashboard/header_watch.h"
#include "dashboard/job_queue.h"

namespace vez::dashboard {
namespace {

// What MHD hands over for one request, kept across its calls of the access handler.
struct Exchange {
    // The Exchange is made on the first call for a request and deleted by the completion callback,
    // so a worker may use it for as long as it keeps the connection suspended.
    HttpRequest request;
    bool tooLarge = false;
    bool taken = false;                    // given to a worker
    std::optional<HttpResponse> response;  // the worker's answer
};

// A line of the log shows no control characters from outside.
std::string printable(std::string_view bytes) {
    // At most 200 bytes are kept, which bounds the log line whatever the length of the path.
    std::string out(bytes.substr(0, 200));
    for (char& c : out) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    }
    return out;
}

MHD_Result collect(void* into, MHD_ValueKind, const char* name, size_t nameSize, const char* value,
                   size_t valueSize) {
    // A parameter without a value arrives as a null pointer and is stored as an empty string.
    static_cast<NameValues*>(into)->emplace_back(std::string(name, nameSize),
                                                 value ? std::string(value, valueSize) : "");
    return MHD_YES;
}

// The target stays as sent; the routes decode it, so that a NUL or a broken character in it is
// refused there rather than cut short here.
size_t keepEscapes(void*, MHD_Connection*, char* text) { return std::strlen(text); }

std::string peerAddress(MHD_Connection* c) {
    const MHD_ConnectionInfo* info = MHD_get_connection_info(c, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
    // An address that cannot be had or written out becomes an empty string, not an error.
    if (!info || !info->client_addr) return {};
    char text[INET6_ADDRSTRLEN] = {};
    const sockaddr* a = info->client_addr;
    const void* bytes =
        a->sa_family == AF_INET6
            ? static_cast<const void*>(&reinterpret_cast<const sockaddr_in6*>(a)->sin6_addr)
            : static_cast<const void*>(&reinterpret_cast<const sockaddr_in*>(a)->sin_addr);
    return ::inet_ntop(a->sa_family, bytes, text, sizeof text) ? text : "";
}

HttpResponse plain(int status, const char* text) {
    HttpResponse r;
    r.status = status;
    r.contentType = "text/plain; charset=utf-8";
    r.body = text;
    return r;
}

}  // namespace

struct HttpServer::State {
    HttpLimits limits;
    HttpHandler handler;
    HttpLog log;
    JobQueue jobs;
    HeaderWatch headers;
    std::mutex streamsMutex;
    struct Stream {
        std::shared_ptr<BytePipe> pipe;
        std::thread maker;
        // Set as the maker's last step, so joining a stream that is done hardly waits.
        std::shared_ptr<std::atomic<bool>> done;
    };
    std::list<Stream> streams;

    State(HttpLimits l, HttpHandler h, HttpLog g)
        : limits(l),
          handler(std::move(h)),
          log(std::move(g)),
          jobs(l.workers, l.maxWaiting),
          headers(std::chrono::seconds(l.headerSeconds)) {}

    // Runs on a worker thread. What went wrong goes to the log alone; the client sees a bare 500.
    HttpResponse answer(const HttpRequest& request) {
        try {
            return handler(request);
        } catch (const std::exception& e) {
            log(request.method + " " + printable(request.path) + ": " + e.what());
        } catch (...) {
            log(request.method + " " + printable(request.path) + ": unknown failure");
        }
        return plain(500, "internal error");
    }

    // A streamed answer: its maker on a thread of its own, its bytes through a bounded pipe.
    MHD_Response* startStream(MHD_Connection* c, HttpResponse& r) {
        const std::lock_guard lock(streamsMutex);
        // Finished makers are joined here, when the next stream starts, so that they do not count
        // against maxStreams.
        streams.remove_if([](Stream& s) {
            if (!*s.done) return false;
            s.maker.join();
            return true;
        });
        if (static_cast<int>(streams.size()) >= limits.maxStreams) return nullptr;
        auto pipe = std::make_shared<BytePipe>(
            limits.streamBuffer, [c] { MHD_suspend_connection(c); },
            [c] { MHD_resume_connection(c); });
        // MHD's callbacks take a plain pointer, so the response owns a shared_ptr on the heap. The
        // pipe then lives until the response, the maker and the list have all let go of it.
        auto* held = new std::shared_ptr<BytePipe>(pipe);
        MHD_Response* response = MHD_create_response_from_callback(
            MHD_SIZE_UNKNOWN, 32 * 1024,
            [](void* cls, uint64_t, char* buf, size_t max) -> ssize_t {
                return (*static_cast<std::shared_ptr<BytePipe>*>(cls))->read(buf, max);
            },
            held,
            [](void* cls) {
                // Runs when MHD is done with the response, also when the client left early; the
                // pipe is told that nobody reads any more.
                auto* p = static_cast<std::shared_ptr<BytePipe>*>(cls);
                (*p)->abandon();
                delete p;
            });
        // No response took the pointer over, so its release callback will not run and it is
        // deleted here.
        if (!response) {
            delete held;
            return nullptr;
        }
        auto done = std::make_shared<std::atomic<bool>>(false);
        streams.push_back({pipe, std::thread([this, pipe, done, make = std::move(r.stream)] {
                               // Stays false when the maker throws, so the pipe is closed as cut
                               // short and not as a whole answer.
                               bool complete = false;
                               try {
                                   complete =
                                       make([&](std::string_view b) { return pipe->write(b); });
                               } catch (const std::exception& e) {
                                   log(std::string("a streamed answer failed: ") + e.what());
                               }
                               pipe->close(complete);
                               *done = true;
                           }),
                           done});
        return response;
    }

    void endStreams() {
        const std::lock_guard lock(streamsMutex);
        for (Stream& s : streams) s.pipe->cancel();
    }

    void joinStreams() {
        const std::lock_guard lock(streamsMutex);
        // Waits for each maker to return, so endStreams() has to come first. Makers do not take
        // streamsMutex, so holding it here does not block them.
        for (Stream& s : streams) s.maker.join();
        streams.clear();
    }

    MHD_Result send(MHD_Connection* c, HttpResponse& r) {
        MHD_Response* response = nullptr;
        if (r.stream) {
            // Without a free stream slot the answer is replaced by a 503, which is then built as
            // an ordinary body below.
            response = startStream(c, r);
            if (!response) r = plain(503, "too many downloads at once; try again shortly");
        }
        if (!response) {
            // MHD must copy the body, because the caller's HttpResponse may be a local that is
            // gone before the bytes are sent.
            response = MHD_create_response_from_buffer(r.body.size(), r.body.data(),
                                                       MHD_RESPMEM_MUST_COPY);
        }
        if (!response) return MHD_NO;
        if (!r.contentType.empty()) {
            MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, r.contentType.c_str());
        }
        for (const auto& [name, value] : r.headers) {
            MHD_add_response_header(response, name.c_str(), value.c_str());
        }
        const MHD_Result queued = MHD_queue_response(c, static_cast<unsigned>(r.status), response);
        // Drops only this function's reference; a queued response is kept by MHD until it has been
        // sent.
        MHD_destroy_response(response);
        return queued;
    }

    // MHD calls this several times for one request: first with the headers and no context, then
    // with each piece of the body, then with a size of zero once the body is whole, and again
    // after the connection is resumed. Each call moves the Exchange one step on.
    MHD_Result access(MHD_Connection* c, const char* url, const char* method, const char* upload,
                      size_t* uploadSize, void** context) {
        auto* ex = static_cast<Exchange*>(*context);
        if (!ex) {
            // The headers are whole, so their deadline stops; it starts again when the request is
            // completed.
            headers.headersDone(c);
            ex = new Exchange;
            *context = ex;
            ex->request.method = method;
            ex->request.path = url;
            ex->request.peer = peerAddress(c);
            MHD_get_connection_values_n(c, MHD_HEADER_KIND, collect, &ex->request.headers);
            MHD_get_connection_values_n(c, MHD_GET_ARGUMENT_KIND, collect, &ex->request.query);
            // A body announced too long is refused before a byte of it is read.
            if (const auto length = ex->request.header("Content-Length")) {
                const auto n = parseInteger(*length);
                // A length that is not a number or is negative is refused like one that is too
                // large.
                if (!n || *n < 0 || static_cast<std::size_t>(*n) > limits.maxBody) {
                    HttpResponse refused = plain(413, "request body too large");
                    return send(c, refused);
                }
            }
            return MHD_YES;
        }
        if (*uploadSize != 0) {
            // One without a length (chunked) is cut off where it passes the bound.
            if (ex->request.body.size() + *uploadSize > limits.maxBody) return MHD_NO;
            ex->request.body.append(upload, *uploadSize);
            *uploadSize = 0;
            return MHD_YES;
        }
        // The answer is looked for before taken: the call after a resume finds both set and has to
        // send.
        if (ex->response) return send(c, *ex->response);
        if (ex->taken) return MHD_YES;
        ex->taken = true;
        // Suspended before posting, since a worker may finish at once, and a resume that came
        // before the suspend would leave the connection hanging. The worker stores the answer
        // before it resumes for a like reason: the next call looks for it.
        MHD_suspend_connection(c);
        const bool posted = jobs.post([this, c, ex] {
            ex->response = answer(ex->request);
            MHD_resume_connection(c);
        });
        // The queue did not take the job, so no worker will resume the connection. It is resumed
        // here, and the next call sends the 503.
        if (!posted) {
            ex->response = plain(503, "the dashboard is busy; try again shortly");
            MHD_resume_connection(c);
        }
        return MHD_YES;
    }
};

HttpServer::HttpServer(const std::string& host, int port, HttpLimits limits, HttpHandler handler,
                       HttpLog log)
    : state_(std::make_unique<State>(limits, std::move(handler), std::move(log))) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const std::string where = host + ":" + std::to_string(port);
    // The name may resolve to several addresses; only the first is listened on.
    if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0 || !found) {
        throw std::invalid_argument("cannot listen on " + where + ": no such address");
    }
    const bool v6 = found->ai_family == AF_INET6;
    sockaddr_storage address{};
    // Copied out because the list it belongs to is freed next, while the daemon still needs the
    // address.
    std::memcpy(&address, found->ai_addr, found->ai_addrlen);
    ::freeaddrinfo(found);

    const auto accessHandler = [](void* cls, MHD_Connection* c, const char* url, const char* method,
                                  const char*, const char* upload, size_t* uploadSize,
                                  void** context) {
        // Nothing may leave a callback of C code: a request that fails here closes its connection.
        try {
            return static_cast<State*>(cls)->access(c, url, method, upload, uploadSize, context);
        } catch (...) {
            return MHD_NO;
        }
    };
    const MHD_RequestCompletedCallback completed = [](void* cls, MHD_Connection* c, void** context,
                                                      MHD_RequestTerminationCode) {
        // The context is null when a request ended before its first call of the access handler;
        // deleting null does nothing.
        delete static_cast<Exchange*>(*context);
        *context = nullptr;
        static_cast<State*>(cls)->headers.answered(c);
    };
    const MHD_NotifyConnectionCallback connection = [](void* cls, MHD_Connection* c, void**,
                                                       MHD_ConnectionNotificationCode code) {
        HeaderWatch& watch = static_cast<State*>(cls)->headers;
        if (code == MHD_CONNECTION_NOTIFY_STARTED) {
            const MHD_ConnectionInfo* info =
                MHD_get_connection_info(c, MHD_CONNECTION_INFO_CONNECTION_FD);
            // Without a descriptor the connection is entered with -1, which the watch passes over.
            watch.opened(c, info ? info->connect_fd : -1);
        } else {
            watch.closed(c);
        }
    };
    // Suspending is allowed only when asked for here, and both the workers and the stream pipes
    // depend on it. The IPv6 flag has to match the family of the address passed below.
    const unsigned flags = MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_EPOLL |
                           MHD_ALLOW_SUSPEND_RESUME | (v6 ? MHD_USE_IPv6 : 0);
    // The options are variadic, so the compiler does not convert them: each value needs the very
    // type MHD reads for it, and the list must end with MHD_OPTION_END. The plus sign turns the
    // lambda into a plain function pointer.
    daemon_ = MHD_start_daemon(
        flags, 0, nullptr, nullptr, +accessHandler, state_.get(), MHD_OPTION_SOCK_ADDR,
        reinterpret_cast<sockaddr*>(&address), MHD_OPTION_THREAD_POOL_SIZE,
        static_cast<unsigned>(limits.socketThreads), MHD_OPTION_CONNECTION_LIMIT,
        limits.connections, MHD_OPTION_PER_IP_CONNECTION_LIMIT, limits.perAddress,
        MHD_OPTION_CONNECTION_MEMORY_LIMIT, limits.connectionMemory, MHD_OPTION_CONNECTION_TIMEOUT,
        limits.idleSeconds, MHD_OPTION_UNESCAPE_CALLBACK, keepEscapes, nullptr,
        MHD_OPTION_NOTIFY_COMPLETED, completed, state_.get(), MHD_OPTION_NOTIFY_CONNECTION,
        connection, state_.get(), MHD_OPTION_END);
    if (!daemon_) {
        // The destructor does not run for a constructor that throws, so the workers are ended here
        // and not by stop().
        state_->jobs.finish();
        throw std::invalid_argument("cannot listen on " + where);
    }
    // Asked of the daemon, because port 0 lets the system choose one.
    port_ = MHD_get_daemon_info(daemon_, MHD_DAEMON_INFO_BIND_PORT)->port;
}

HttpServer::~HttpServer() { stop(); }

// A second call finds no daemon and returns, so the destructor may follow an explicit stop().
void HttpServer::stop() {
    if (!daemon_) return;
    // Workers finish and bring back every connection they hold; downloads are ended.
    state_->jobs.finish();
    // MHD wants no connection left suspended when it stops, so workers and streams are ended
    // before the daemon. The makers are joined after it, once it has released the responses that
    // read their pipes.
    state_->endStreams();
    MHD_stop_daemon(daemon_);
    daemon_ = nullptr;
    state_->joinStreams();
}

}  // namespace vez::dashboard
