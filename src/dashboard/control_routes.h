#pragma once
// What a logged-in account may do beyond reading, when the dashboard serves remote control: log
// out, add programs to the library, queue start and stop requests for a workstation's channel,
// and (admins) read the audit and the accounts. Every request that changes anything needs an
// account whose role allows it (looked up again in the database, so a disabled or demoted
// account loses its rights at once), its session's CSRF token, and leaves an audit row in the
// transaction of its change. The dashboard only queues a request: the workstation decides.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "dashboard/dashboard_access.h"
#include "dashboard/db_pool.h"
#include "dashboard/http_exchange.h"
#include "dashboard/http_server.h"
#include "dashboard/request_target.h"

namespace vez::dashboard {

inline constexpr const char* kCsrfHeader = "X-CSRF-Token";

// What the window's own checks make of a .prg file's bytes: why it cannot be used, or its steps'
// texts.
struct ProgramVerdict {
    std::optional<std::string> problem;
    std::vector<std::string> steps;
};
using ProgramChecker = std::function<ProgramVerdict(const std::string& bytes)>;

// A result file's name as a request may give it: a plain name (no folder) ending in .txt.
bool wellFormedResultFile(std::string_view name);

class ControlRoutes {
public:
    ControlRoutes(DbPool& pool, DashboardAccess& access, ProgramChecker check, HttpLog log);
    // nullopt: not one of its addresses.
    std::optional<HttpResponse> handle(const HttpRequest& request, const Target& target,
                                       const Caller& caller);
    // The login form's POST with an account's name and password.
    LoginResult login(const HttpRequest& request, const std::string& name,
                      const std::string& password);

private:
    HttpResponse session(const Caller& caller);
    HttpResponse addProgram(const HttpRequest& request, const Target& target, const Caller& caller);
    HttpResponse program(long long id);
    HttpResponse queue(const HttpRequest& request, const Caller& caller);
    // Runs `change` in a transaction that may write, once the account is found able to do it
    // now; the answer for one that is not.
    template <class Change>
    HttpResponse changeAs(const Caller& caller, const HttpRequest& request, lab::Role needed,
                          Change&& change);
    template <class Query>
    HttpResponse readAs(const Caller& caller, lab::Role needed, Query&& query);

    DbPool& pool_;
    DashboardAccess& access_;
    ProgramChecker check_;
    HttpLog log_;
};

}  // namespace vez::dashboard
