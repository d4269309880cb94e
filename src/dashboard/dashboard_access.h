#pragma once
// Who may read the dashboard. On the loopback only the machine's own users reach it; anywhere
// else a token is required: a script sends it as a bearer token with each request; a browser
// offers it once to the login form and then carries a session's random id in a cookie (HttpOnly,
// so no script of a page can read it), never the token itself.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "dashboard/sessions.h"

namespace vez::dashboard {

inline constexpr const char* kSessionCookie = "vez_session";
inline constexpr std::size_t kMinTokenLength = 16;

// The token of a token file: its first line without surrounding blanks. Throws
// std::invalid_argument for a file that cannot be read, is open to other users, or holds a
// token too short to guess at.
std::string readTokenFile(const std::string& path);

// Whether `host` (an address or "localhost") is this machine's loopback.
bool isLoopback(std::string_view host);

struct LoginResult {
    enum class Outcome { Opened, Refused, Throttled } outcome = Outcome::Refused;
    std::string session;          // Opened: the new session's id
    std::chrono::seconds wait{};  // Throttled: how long until the address is heard again
};

class DashboardAccess {
public:
    DashboardAccess(std::optional<std::string> token, std::chrono::seconds sessionLife)
        : token_(std::move(token)), sessions_(sessionLife) {}
    bool open() const { return !token_; }
    std::chrono::seconds sessionLife() const { return sessions_.life(); }
    // The Cookie and Authorization headers of a request (empty when missing).
    bool allows(std::string_view cookieHeader, std::string_view authorization,
                Clock::time_point now);
    // A token offered by the login form from that address.
    LoginResult login(std::string_view offered, const std::string& address, Clock::time_point now);

private:
    std::optional<std::string> token_;
    Sessions sessions_;
    LoginThrottle throttle_;
};

// The value of a cookie in a Cookie header.
std::optional<std::string_view> cookieValue(std::string_view header, std::string_view name);

}  // namespace vez::dashboard
