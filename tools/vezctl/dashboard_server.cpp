/*
 * Serves the lab's dashboard over HTTP: its pages, a login form, and JSON and CSV answers read
 * from the database. The constructor sets the server up, registers the routes and binds the port;
 * run() then serves on that socket until stop(). A request passes the access check first, then
 * reaches its route, which borrows a connection from pool_ for its query. Exceptions and error
 * statuses without a body are turned into answers by two shared handlers. Routes run on several
 * threads at once, so the cached overview text sits behind a mutex.
 */
#include "dashboard_server.h"

#include <httplib.h>

#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <stdexcept>

#include "analysis/csv_rows.h"
#include "dashboard_access.h"
#include "db_pool.h"
#include "lab/chart_points.h"
#include "lab/dashboard_queries.h"
#include "lab/stored_test.h"

namespace vez::ctl {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr const char* kJson = "application/json; charset=utf-8";
constexpr std::size_t kMaxBody = 4096;  // a login form; nothing else has a body
constexpr int kThreads = 64;           // kept-alive browsers each hold one while they poll
// The overview is read at most this often, however many browsers poll it.
constexpr auto kOverviewAge = std::chrono::milliseconds(250);

// Sent as the server's default headers. The policy allows scripts and styles from this server only
// and none written inline, so a page has to load its own from /static/. no-store makes the browser
// ask again instead of showing kept lab data.
const httplib::Headers& securityHeaders() {
    static const httplib::Headers headers = {
        {"Content-Security-Policy",
         "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self' data:; "
         "connect-src 'self'; form-action 'self'; base-uri 'none'; frame-ancestors 'none'"},
        {"X-Content-Type-Options", "nosniff"},
        {"Referrer-Policy", "no-referrer"},
        {"Cache-Control", "no-store"},
    };
    return headers;
}

// Read anew for each request, so an edited page shows without a restart. Binary mode keeps the
// bytes as they are on disk.
std::string readWhole(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// The nosniff header keeps browsers from guessing a type, so a script or style that fell through
// to octet-stream would not be used. A new kind of static file needs a line here and in the
// extension test of the /static/ route.
const char* contentType(const fs::path& path) {
    const std::string ext = path.extension().string();
    if (ext == ".html") return "text/html; charset=utf-8";
    if (ext == ".css") return "text/css; charset=utf-8";
    if (ext == ".js") return "text/javascript; charset=utf-8";
    if (ext == ".svg") return "image/svg+xml";
    if (ext == ".png") return "image/png";
    return "application/octet-stream";
}

// A file's name as the pages link it: no directories, nothing hidden.
bool plainName(const std::string& name) {
    // Refusing a leading dot rules out ".." as well as hidden files; with no slash among the
    // allowed characters, the name cannot leave the directory it is joined to.
    if (name.empty() || name.front() == '.') return false;
    for (const char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                        c == '.' || c == '-' || c == '_';
        if (!ok) return false;
    }
    return true;
}

// Content-Disposition of a download: a plain ASCII name for every client, the test's own name
// (percent-encoded UTF-8) for those that take it.
std::string attachment(const std::string& name, long long testId, const char* suffix) {
    std::string encoded;
    // The bytes are taken as unsigned because isalnum is undefined for negative values and the
    // shift must give an index from 0 to 15. A space, 0x20, becomes hex[2] and hex[0], "%20"; the
    // two bytes of "é" become "%C3%A9".
    for (const unsigned char c : name) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_') {
            encoded.push_back(static_cast<char>(c));
        } else {
            static const char* const hex = "0123456789ABCDEF";
            encoded += {'%', hex[c >> 4], hex[c & 15]};
        }
    }
    // The test's name goes in only in its encoded form, so a quote or line break in it cannot end
    // the header's value. The suffix is added as it is and has to be plain ASCII.
    return "attachment; filename=\"test-" + std::to_string(testId) + suffix +
           "\"; filename*=UTF-8''" + encoded + suffix;
}

// Fills the body, which tells the server's error handler to leave this answer alone.
void error(httplib::Response& res, int status, const std::string& text) {
    res.status = status;
    res.set_content(json{{"error", text}}.dump(), kJson);
}

bool apiPath(const std::string& path) { return path.rfind("/api/", 0) == 0; }

// Where uPlot is: installed beside the pages, or as npm put it in the source tree.
fs::path uplotDir(const fs::path& web) {
    return fs::exists(web / "uplot") ? web / "uplot" : web / "node_modules" / "uplot" / "dist";
}

// One CSV file into a chunked response.
class ResponseCsv : public analysis::CsvOut {
public:
    // Holds the sink by reference, so it must not outlive the provider call that was given the
    // sink. write() hands back the sink's false when the client no longer takes data.
    ResponseCsv(analysis::CsvKind kind, httplib::DataSink& sink) : CsvOut(kind), sink_(sink) {}

protected:
    bool write(std::string_view bytes) override { return sink_.write(bytes.data(), bytes.size()); }

private:
    httplib::DataSink& sink_;
};

}  // namespace

// The mutex guards both other members. An empty json means that nothing was read yet, and `at` has
// no meaning until then.
struct DashboardServer::Overview {
    std::mutex mutex;
    std::chrono::steady_clock::time_point at;
    std::string json;
};

// A given directory is the only candidate. Otherwise the installed pages are tried first,
// /usr/local/bin/vezctl leading to /usr/local/share/vez/web, and then the source tree. A directory
// without index.html is passed over, but one that has it and lacks uPlot ends the search with an
// error instead of falling back to the next.
std::string findWebDir(const std::string& given, const std::string& program) {
    std::vector<fs::path> candidates;
    if (!given.empty()) {
        candidates.push_back(given);
    } else {
        std::error_code ec;
        const fs::path self = fs::canonical("/proc/self/exe", ec);
        if (!ec) candidates.push_back(self.parent_path().parent_path() / "share" / "vez" / "web");
        candidates.push_back(VEZ_SOURCE_WEB_DIR);
    }
    for (const fs::path& dir : candidates) {
        if (!fs::exists(dir / "index.html")) continue;
        if (!fs::exists(uplotDir(dir) / "uPlot.iife.min.js")) {
            throw std::invalid_argument("uPlot is missing from " + dir.string() +
                                        ": run scripts/setup (npm ci in web/)");
        }
        return dir.string();
    }
    throw std::invalid_argument("no dashboard pages found (--web DIR) for " + program);
}

// The token rule is checked before anything listens, and the port is bound here rather than in
// run(), so a port that is taken is reported by the constructor. Members are built in the order of
// their declaration: options_ has to stay declared before pool_, which reads it.
DashboardServer::DashboardServer(DashboardOptions options, std::FILE* log)
    : options_(std::move(options)),
      log_(log),
      pool_(std::make_unique<DbPool>(options_.target, options_.connections)),
      http_(std::make_unique<httplib::Server>()),
      overview_(std::make_unique<Overview>()) {
    if (!options_.token && !isLoopback(options_.host)) {
        throw std::invalid_argument("serving on " + options_.host +
                                    ", beyond this machine, needs --token-file");
    }
    http_->new_task_queue = [] { return new httplib::ThreadPool(kThreads); };
    http_->set_payload_max_length(kMaxBody);
    // An idle kept-alive connection holds its thread, and gives it back after these five seconds.
    http_->set_keep_alive_timeout(5);
    // Answers go out whole at once: no waiting on the peer's delayed acknowledgement.
    http_->set_tcp_nodelay(true);
    http_->set_read_timeout(10);
    http_->set_default_headers(securityHeaders());
    routes();
    // Port 0 lets the system pick a free port, and port_ then holds the one it picked. A failure
    // ends as a negative number on either way.
    port_ = options_.port == 0 ? http_->bind_to_any_port(options_.host)
                               : (http_->bind_to_port(options_.host, options_.port)
                                      ? options_.port
                                      : -1);
    if (port_ < 0) {
        throw std::invalid_argument("cannot listen on " + options_.host + ":" +
                                    std::to_string(options_.port));
    }
}

// Defined here because the unique_ptr to Overview needs the complete type to delete it, and that
// type is defined in this file.
DashboardServer::~DashboardServer() = default;

// Blocks until stop() is called, so stop() has to come from another thread.
void DashboardServer::run() { http_->listen_after_bind(); }

void DashboardServer::stop() { http_->stop(); }

void DashboardServer::routes() {
    const fs::path web = options_.webDir;
    // Shared by the handlers that capture it, so it lives as long as they do. They call it from
    // several threads at once, through its const methods only.
    const auto access = std::make_shared<DashboardAccess>(options_.token);

    // Runs before routing, so a route added later needs the token too unless its path starts with
    // /static/. Unhandled passes the request on to its route, Handled sends the answer as it
    // stands. API callers get a 401 they can read, while a browser is sent to the login form.
    http_->set_pre_routing_handler([access](const httplib::Request& req, httplib::Response& res) {
        // The login form and the styles and scripts every page shares are open; the rest is not.
        if (req.path == "/login" || req.path.rfind("/static/", 0) == 0) {
            return httplib::Server::HandlerResponse::Unhandled;
        }
        if (access->allows(req.get_header_value("Cookie"),
                           req.get_header_value("Authorization"))) {
            return httplib::Server::HandlerResponse::Unhandled;
        }
        if (apiPath(req.path)) {
            error(res, 401, "нужен ключ доступа");
        } else {
            res.set_redirect("/login", 303);
        }
        return httplib::Server::HandlerResponse::Handled;
    });
    // A BadRequest carries a text meant for the client and must be caught before the general case.
    // For anything else the client gets a fixed text and the details go to the log alone.
    http_->set_exception_handler([this](const httplib::Request& req, httplib::Response& res,
                                        std::exception_ptr ep) {
        try {
            std::rethrow_exception(ep);
        } catch (const lab::BadRequest& e) {
            error(res, 400, e.what());
        } catch (const std::exception& e) {
            std::fprintf(log_, "%s %s: %s\n", req.method.c_str(), req.path.c_str(), e.what());
            std::fflush(log_);
            error(res, 503, "база данных лаборатории недоступна");
        }
    });
    // Answers made by error() already have a body and are kept. A route that only sets a status
    // gets its body here: a missing static file the HTML page, an API path or a status other than
    // 404 the JSON form.
    http_->set_error_handler([](const httplib::Request& req, httplib::Response& res) {
        if (!res.body.empty()) return;
        if (apiPath(req.path) || res.status != 404) {
            error(res, res.status, res.status == 404 ? "нет такого адреса" : "запрос не принят");
        } else {
            res.set_content("<!doctype html><meta charset=utf-8><title>404</title>"
                            "<p>Нет такой страницы. <a href=\"/\">Обзор</a>",
                            "text/html; charset=utf-8");
        }
    });

    const auto page = [web](const char* file) {
        return [path = web / file](const httplib::Request&, httplib::Response& res) {
            res.set_content(readWhole(path), contentType(path));
        };
    };
    http_->Get("/", page("index.html"));
    http_->Get("/tests", page("tests.html"));
    // Any number gets the same page, whether or not the test exists; /api/tests/N is what answers
    // 404.
    http_->Get(R"(/tests/\d{1,18})", page("test.html"));
    http_->Get("/events", page("events.html"));
    http_->Get("/login", page("login.html"));
    http_->Post("/login", [access](const httplib::Request& req, httplib::Response& res) {
        const std::string offered = req.get_param_value("token");
        // Without a token there is nothing to log in to, so the form fails. Past this test the
        // offered text equals the token, and only then is it put into the cookie. The 303 makes
        // the browser follow with a GET, so a reload does not post the form again.
        if (access->open() || !access->matches(offered)) {
            res.set_redirect("/login?failed=1", 303);
            return;
        }
        res.set_header("Set-Cookie", std::string(kTokenCookie) + "=" + offered +
                                         "; Path=/; HttpOnly; SameSite=Strict");
        res.set_redirect("/", 303);
    });
    http_->Get(R"(/static/uplot/([\w.-]+))", [dir = uplotDir(web)](const httplib::Request& req,
                                                                 httplib::Response& res) {
        const std::string name = req.matches[1];
        // Only the status is set; the error handler adds the body.
        if (!plainName(name) || !fs::is_regular_file(dir / name)) return void(res.status = 404);
        res.set_content(readWhole(dir / name), contentType(dir / name));
    });
    http_->Get(R"(/static/([\w.-]+))", [web](const httplib::Request& req, httplib::Response& res) {
        const std::string name = req.matches[1];
        const fs::path path = web / name;
        const std::string ext = path.extension().string();
        // The extensions matter because /static/ is open without a token: .html is left out, so
        // the pages cannot be fetched this way past the login.
        if (!plainName(name) || (ext != ".css" && ext != ".js" && ext != ".svg" && ext != ".png") ||
            !fs::is_regular_file(path)) {
            return void(res.status = 404);
        }
        res.set_content(readWhole(path), contentType(path));
    });

    // The returned function refers to the request, so it may be used only while the request is
    // being handled. A missing parameter gives nullopt, one without a value an empty string.
    const auto param = [](const httplib::Request& req) -> lab::QueryParam {
        return [&req](const std::string& name) -> std::optional<std::string> {
            if (!req.has_param(name.c_str())) return std::nullopt;
            return req.get_param_value(name.c_str());
        };
    };
    // The routes admit at most 18 digits, and the largest such number, 10^18 - 1, fits a long
    // long, so stoll cannot overflow. It needs a route whose first group is the number.
    const auto testId = [](const httplib::Request& req) { return std::stoll(req.matches[1]); };
    // A query on a leased connection; a connection that failed is not leased again.
    const auto withDb = [this](auto&& query) {
        DbPool::Lease db = pool_->take();
        try {
            return query(*db);
        } catch (const lab::PgError& e) {
            // Other database errors leave the connection in use. Either way the error goes on to
            // the exception handler. The lease ends when this function returns, so a query has to
            // return finished values, nothing that still reads from the connection.
            if (e.connectionLost()) db.broken();
            throw;
        }
    };

    http_->Get("/api/overview", [this, withDb](const httplib::Request&, httplib::Response& res) {
        // Held through the query and the copy into the answer. Requests that arrive meanwhile
        // wait, then take the time themselves: after a query of 20 ms they find a text about 20 ms
        // old and reuse it. If the query throws, the old text and time stay and the next request
        // past the age tries again.
        std::unique_lock lock(overview_->mutex);
        const auto now = std::chrono::steady_clock::now();
        if (overview_->json.empty() || now - overview_->at >= kOverviewAge) {
            overview_->json = withDb([](lab::Pg& db) { return lab::overview(db).dump(); });
            overview_->at = now;
        }
        res.set_content(overview_->json, kJson);
    });
    http_->Get("/api/tests", [withDb, param](const httplib::Request& req, httplib::Response& res) {
        // withDb returns the json and gives the connection back before dump() turns it into text.
        res.set_content(withDb([&](lab::Pg& db) { return lab::findTests(db, param(req)); }).dump(),
                        kJson);
    });
    http_->Get(R"(/api/tests/(\d{1,18}))", [withDb, testId](const httplib::Request& req,
                                                             httplib::Response& res) {
        const auto detail = withDb([&](lab::Pg& db) { return lab::testDetail(db, testId(req)); });
        if (!detail) return error(res, 404, "нет такого испытания");
        res.set_content(detail->dump(), kJson);
    });
    http_->Get(R"(/api/tests/(\d{1,18})/points)", [withDb, testId, param](
                                                      const httplib::Request& req,
                                                      httplib::Response& res) {
        const lab::QueryParam p = param(req);
        const int width = static_cast<int>(
            lab::integerParam(p, "width", 1000, 1, lab::kMaxChartWidth));
        const auto from = lab::realParam(p, "from");
        const auto to = lab::realParam(p, "to");
        // The return type is spelled out because the braced lists returned below have none to
        // deduce.
        const json out = withDb([&](lab::Pg& db) -> json {
            const long long id = testId(req);
            const auto whole = lab::testTimeRange(db, id);
            // A test without a time range answers in the same shape as a full one, with empty
            // arrays, so the client needs no separate case.
            if (!whole) return json{{"from", nullptr}, {"to", nullptr}, {"raw", true},
                                    {"t", json::array()}, {"u", json::array()}, {"i", json::array()}};
            // Each end defaults on its own: for a test from 0 to 7200, "from=3600" alone gives
            // 3600 to 7200. The negated comparison below also refuses a NaN.
            const double lo = from.value_or(whole->from), hi = to.value_or(whole->to);
            if (!(lo <= hi)) throw lab::BadRequest("«from» после «to»");
            const lab::ChartPoints c = lab::chartPoints(db, id, lo, hi, width);
            // Three arrays of equal length, where the same index in each belongs to one sample;
            // they must be filled together.
            json t = json::array(), u = json::array(), i = json::array();
            for (const lab::ChartSample& s : c.samples) {
                t.push_back(s.time);
                u.push_back(s.volts);
                i.push_back(s.amps);
            }
            return {{"from", c.from}, {"to", c.to}, {"raw", c.raw}, {"t", t}, {"u", u}, {"i", i}};
        });
        res.set_content(out.dump(), kJson);
    });
    http_->Get(R"(/api/tests/(\d{1,18})/cycles)", [withDb, testId](const httplib::Request& req,
                                                                    httplib::Response& res) {
        res.set_content(
            withDb([&](lab::Pg& db) { return lab::cycleFigures(db, testId(req)); }).dump(), kJson);
    });
    http_->Get(R"(/api/tests/(\d{1,18})/dqdv)", [withDb, testId, param](
                                                    const httplib::Request& req,
                                                    httplib::Response& res) {
        const long long cycle = lab::integerParam(param(req), "cycle", -1, 0, 1LL << 31);
        // The default -1 lies outside the accepted range from 0 to 2^31, so it can only mean that
        // the parameter is missing.
        if (cycle < 0) throw lab::BadRequest("нужен «cycle»");
        const auto curves =
            withDb([&](lab::Pg& db) { return lab::cycleCurves(db, testId(req), cycle); });
        if (!curves) return error(res, 404, "нет точек этого цикла");
        res.set_content(curves->dump(), kJson);
    });
    http_->Get(R"(/api/tests/(\d{1,18})/csv/(points|cycles|dqdv|dvdq))",
               [this, withDb, testId](const httplib::Request& req, httplib::Response& res) {
                   const long long id = testId(req);
                   const std::string which = req.matches[2];
                   // The route's pattern admits just these four words, so the last branch can only
                   // be dvdq.
                   const auto kind = which == "points"   ? analysis::CsvKind::Points
                                     : which == "cycles" ? analysis::CsvKind::Cycles
                                     : which == "dqdv"   ? analysis::CsvKind::Dqdv
                                                         : analysis::CsvKind::Dvdq;
                   // Looked up before the download starts: once the first rows are sent, the
                   // status can no longer become 404.
                   const auto name =
                       withDb([&](lab::Pg& db) { return lab::storedTestName(db, id); });
                   if (!name) return error(res, 404, "нет такого испытания");
                   res.set_header("Content-Disposition",
                                  attachment(fs::path(*name).stem().string(), id,
                                             analysis::csvSuffix(kind)));
                   res.set_chunked_content_provider(
                       "text/csv; charset=utf-8",
                       [this, id, kind](std::size_t, httplib::DataSink& sink) {
                           ResponseCsv out(kind, sink);
                           try {
                               DbPool::Lease db = pool_->take();
                               lab::writeStoredCsv(*db, id, kind, out);
                           } catch (const std::exception& e) {
                               // The rows so far are sent: the download ends short, and says so.
                               std::fprintf(log_, "csv of test %lld: %s\n", id, e.what());
                               return false;
                           }
                           // Ends the chunked body properly, which is how the client knows that
                           // the file is complete.
                           sink.done();
                           return true;
                       });
               });
    http_->Get("/api/events", [withDb, param](const httplib::Request& req, httplib::Response& res) {
        res.set_content(withDb([&](lab::Pg& db) { return lab::labEvents(db, param(req)); }).dump(),
                        kJson);
    });
}

}  // namespace vez::ctl
