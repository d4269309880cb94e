/*
 * Takes a request through a fixed order of gates and gives one answer. handle() settles the
 * client's address, checks the Host header, decodes the target and calls route(), then adds the
 * protective headers to whatever came back, refusals included. route() serves the login form and
 * the static files before it asks who the caller is, since someone logging in has no session yet.
 * Past that point a request without a caller gets 401 under /api/ and a redirect to the form
 * elsewhere.
 */
#include "dashboard/dashboard_routes.h"

#include <stdexcept>

namespace vez::dashboard {
namespace {

// The policy starts from nothing and admits scripts and styles from the dashboard's own origin
// alone, so an inline script or style added to a page would be ignored.
void secure(HttpResponse& r) {
    r.headers.insert(
        r.headers.end(),
        {
            {"Content-Security-Policy",
             "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self' data:; "
             "connect-src 'self'; form-action 'self'; base-uri 'none'; frame-ancestors 'none'"},
            {"X-Content-Type-Options", "nosniff"},
            {"Referrer-Policy", "no-referrer"},
            {"Cache-Control", "no-store"},
        });
}

// 303 makes the browser fetch the new address with GET, even after a POSTed form.
HttpResponse redirect(const std::string& to) {
    HttpResponse r;
    r.status = 303;
    r.headers.emplace_back("Location", to);
    return r;
}

HttpResponse notFound(bool api) {
    if (api) return jsonError(404, "нет такого адреса");
    HttpResponse r;
    r.status = 404;
    r.contentType = "text/html; charset=utf-8";
    r.body =
        "<!doctype html><meta charset=utf-8><title>404</title>"
        "<p>Нет такой страницы. <a href=\"/\">Обзор</a>";
    return r;
}

bool startsWith(const std::string& s, std::string_view prefix) {
    // A string shorter than the prefix compares unequal; nothing is thrown, as the comparison
    // starts at 0.
    return s.compare(0, prefix.size(), prefix) == 0;
}

// "/tests/{id}": a test's page.
bool testPage(const std::string& path) {
    constexpr std::string_view kPrefix = "/tests/";
    if (!startsWith(path, kPrefix)) return false;
    const std::string id = path.substr(kPrefix.size());
    // Eighteen digits at most fit a signed 64-bit integer. "/tests/42" passes; "/tests/" and
    // "/tests/42/" do not.
    return !id.empty() && id.size() <= 18 &&
           id.find_first_not_of("0123456789") == std::string::npos;
}

// The value of a field of an application/x-www-form-urlencoded body.
std::optional<std::string> formField(const std::string& body, std::string_view name) {
    // from may equal the size: an empty body, or one ending in &, gives an empty pair that has no
    // = and is skipped. In "name=ann&password=x" the first pair ends at 8 and the next starts at
    // 9. The first field of that name wins, and names are compared as sent, undecoded.
    for (std::size_t from = 0; from <= body.size();) {
        const std::size_t end = std::min(body.find('&', from), body.size());
        const std::string_view pair = std::string_view(body).substr(from, end - from);
        const std::size_t eq = pair.find('=');
        if (eq != std::string_view::npos && pair.substr(0, eq) == name) {
            return decodeText(pair.substr(eq + 1), true);
        }
        from = end + 1;
    }
    return std::nullopt;
}

}  // namespace

// Members are built in the order the header declares them, so pool_ and access_ must stay declared
// before api_ and control_, which are given them here.
DashboardRoutes::DashboardRoutes(const DashboardOptions& o, HttpLog log)
    : behindTls_(o.behindTls),
      hosts_(o.host, o.hostNames),
      access_(o.token, o.sessionLife, o.control),
      web_(o.webDir),
      pool_(o.target, o.connections),
      api_(pool_, log),
      control_(pool_, access_, o.checkProgram, log) {
    // A token does not lift this one: control beyond the loopback is refused with or without it.
    if (o.control && !isLoopback(o.host)) {
        throw std::invalid_argument(
            "--control serves the loopback only: passwords and cookies go beyond this machine "
            "through a TLS proxy (--behind-tls)");
    }
    if (!o.token && !o.control && !isLoopback(o.host)) {
        throw std::invalid_argument("serving on " + o.host +
                                    ", beyond this machine, needs --token-file");
    }
}

HttpResponse DashboardRoutes::handle(const HttpRequest& asSent) {
    HttpRequest request = asSent;
    // The request is copied so that its peer can be replaced; the login below is throttled by this
    // address.
    request.peer = clientAddress(asSent.peer, asSent.header("X-Real-IP"), behindTls_);
    const bool api = startsWith(request.path, "/api/");
    HttpResponse r;
    // Comes before decoding and routing, so an unknown name gets not even the login form.
    if (!hosts_.allows(request.header("Host"))) {
        r = api ? jsonError(421, "этот адрес не знаком панели")
                : HttpResponse{421, "text/plain; charset=utf-8", "unknown host name", {}, {}};
    } else if (const auto target = decodeTarget(request.path, request.query)) {
        r = route(request, *target, api);
    } else {
        r = api ? jsonError(400, "адрес запроса испорчен")
                : HttpResponse{
                      400, "text/plain; charset=utf-8", "malformed request target", {}, {}};
    }
    secure(r);
    return r;
}

HttpResponse DashboardRoutes::route(const HttpRequest& request, const Target& target, bool api) {
    const std::string& path = target.path;
    const bool get = request.method == "GET" || request.method == "HEAD";
    if (path == "/login") {
        if (request.method == "POST") return login(request);
        if (!get) return notFound(api);
        return web_.page(access_.accounts() ? "login_account.html" : "login.html");
    }
    if (startsWith(path, "/static/")) {
        const auto file = get ? web_.asset(path.substr(8)) : std::nullopt;
        return file ? *file : notFound(api);
    }
    const auto caller = access_.caller(request.header("Cookie").value_or(""),
                                       request.header("Authorization").value_or(""), Clock::now());
    if (!caller) return api ? jsonError(401, "нужен ключ доступа") : redirect("/login");
    // Control is asked before the GET check, so it can answer other methods; when it returns
    // nothing, the request goes on to the read-only routes.
    if (auto answer = control_.handle(request, target, *caller)) return std::move(*answer);
    if (!get) return notFound(api);
    if (api) {
        // A target that is no known call gives 404; a BadRequest from parsing or answering gives
        // 400 with its message.
        try {
            const auto call = parseApiCall(target);
            return call ? api_.answer(*call) : notFound(true);
        } catch (const BadRequest& e) {
            return jsonError(400, e.what());
        }
    }
    if (path == "/") return web_.page("index.html");
    if (path == "/tests") return web_.page("tests.html");
    if (path == "/events") return web_.page("events.html");
    if (path == "/alerts") return web_.page("alerts.html");
    if (testPage(path)) return web_.page("test.html");
    if (path == "/compare") return web_.page("compare.html");
    // The prefix is 7 characters long, so "/cells/" alone is not a cell's page.
    if (startsWith(path, "/cells/") && path.size() > 7) return web_.page("cell.html");
    if (access_.accounts() && path == "/programs") return web_.page("programs.html");
    if (access_.accounts() && path == "/audit") return web_.page("audit.html");
    return notFound(false);
}

HttpResponse DashboardRoutes::login(const HttpRequest& request) {
    if (!access_.accounts()) {
        return loginAnswer(access_.login(formField(request.body, "token").value_or(""),
                                         request.peer, Clock::now()));
    }
    const LoginResult result = control_.login(request, formField(request.body, "name").value_or(""),
                                              formField(request.body, "password").value_or(""));
    // A session id planted in the browser before the login is never the one that carries it.
    if (const auto old = cookieValue(request.header("Cookie").value_or(""), kSessionCookie)) {
        access_.logout(std::string(*old));
    }
    return loginAnswer(result);
}

HttpResponse DashboardRoutes::loginAnswer(const LoginResult& result) {
    switch (result.outcome) {
        case LoginResult::Outcome::Opened: {
            HttpResponse r = redirect("/");
            // Max-Age follows the session life: the default 12 hours give 43200. Secure is added
            // only behind the TLS proxy, because it ties the cookie to HTTPS.
            r.headers.emplace_back("Set-Cookie",
                                   std::string(kSessionCookie) + "=" + result.session +
                                       "; Path=/; HttpOnly; SameSite=Strict; Max-Age=" +
                                       std::to_string(access_.sessionLife().count()) +
                                       (behindTls_ ? "; Secure" : ""));
            return r;
        }
        case LoginResult::Outcome::Throttled: {
            const std::string wait = std::to_string(result.wait.count());
            return HttpResponse{429,
                                "text/html; charset=utf-8",
                                "<!doctype html><meta charset=utf-8><title>Вход</title>"
                                "<p>Слишком много неудачных попыток входа. Повторите через " +
                                    wait + " с. <a href=\"/login\">Вход</a>",
                                {{"Retry-After", wait}},
                                {}};
        }
        // Every refusal gets the same redirect, so the answer does not tell a wrong name from a
        // wrong password.
        case LoginResult::Outcome::Refused:
            break;
    }
    return redirect("/login?failed=1");
}

}  // namespace vez::dashboard
