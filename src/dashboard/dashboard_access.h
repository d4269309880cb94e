#pragma once
// Who may read the dashboard. On the loopback only the machine's own users reach it; anywhere
// else a token is required: a script sends it as a bearer token with each request; a browser
// offers it once to the login form and then carries a session's random id in a cookie (HttpOnly,
// so no script of a page can read it), never the token itself. With remote control on, a person
// logs in by an account's name and password instead, and the session carries the account; the
// token, if any, still reads but never changes anything.

#include <chrono>
#include <functional>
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

// The client's address: the peer's, or behind a TLS proxy on this machine the one the proxy
// gives in X-Real-IP (when it is an address), so that logins are throttled and changes audited
// by the client's address rather than the proxy's.
std::string clientAddress(const std::string& peer, std::optional<std::string_view> realIp,
                          bool behindTls);

// Compares in a time that does not tell how much of a secret was right.
bool sameSecret(std::string_view a, std::string_view b);

// Who sends a request.
struct Caller {
    std::string session;  // its session's id; empty for the bearer token or an open dashboard
    SessionOwner owner;   // no account: it may only read
    std::string csrf;
    bool hasAccount() const { return !owner.account.empty(); }
};

struct LoginResult {
    enum class Outcome { Opened, Refused, Throttled } outcome = Outcome::Refused;
    std::string session;          // Opened: the new session's id
    std::chrono::seconds wait{};  // Throttled: how long until the address is heard again
};

class DashboardAccess {
public:
    // `accounts`: people log in by accounts (remote control), the token only reads.
    DashboardAccess(std::optional<std::string> token, std::chrono::seconds sessionLife,
                    bool accounts = false)
        : token_(std::move(token)), accounts_(accounts), sessions_(sessionLife) {}
    bool open() const { return !token_ && !accounts_; }
    bool accounts() const { return accounts_; }
    std::chrono::seconds sessionLife() const { return sessions_.life(); }
    // From the Cookie and Authorization headers of a request (empty when missing); nullopt for
    // one that may not even read.
    std::optional<Caller> caller(std::string_view cookieHeader, std::string_view authorization,
                                 Clock::time_point now);
    bool allows(std::string_view cookieHeader, std::string_view authorization,
                Clock::time_point now) {
        return caller(cookieHeader, authorization, now).has_value();
    }
    // A token offered by the login form from that address.
    LoginResult login(std::string_view offered, const std::string& address, Clock::time_point now);
    // An account's login from that address: `check` compares the password and gives the
    // account's role (nullopt: no such account, disabled, or a wrong password); it runs only
    // when neither the address nor the name is throttled.
    LoginResult loginAccount(const std::string& name, const std::string& address,
                             Clock::time_point now,
                             const std::function<std::optional<lab::Role>()>& check);
    void logout(const std::string& session) { sessions_.close(session); }

private:
    std::optional<std::string> token_;
    bool accounts_;
    Sessions sessions_;
    LoginThrottle throttle_;         // by address
    LoginThrottle accountThrottle_;  // by account name
};

// The value of a cookie in a Cookie header.
std::optional<std::string_view> cookieValue(std::string_view header, std::string_view name);

}  // namespace vez::dashboard
