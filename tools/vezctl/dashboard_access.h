#pragma once
// Who may read the dashboard. On the loopback only the machine's own users reach it; anywhere
// else a token is required, and each request must carry it: in the cookie the login form sets
// (HttpOnly, so no script of a page can read it), or as a bearer token for scripts.

#include <optional>
#include <string>
#include <string_view>

namespace vez::ctl {

inline constexpr const char* kTokenCookie = "vez_token";
inline constexpr std::size_t kMinTokenLength = 16;

// The token of a token file: its first line without surrounding blanks. Throws
// std::invalid_argument for a file that cannot be read, is open to other users, or holds a
// token too short to guess at.
std::string readTokenFile(const std::string& path);

// Whether `host` (an address or "localhost") is this machine's loopback.
bool isLoopback(std::string_view host);

class DashboardAccess {
public:
    explicit DashboardAccess(std::optional<std::string> token) : token_(std::move(token)) {}
    bool open() const { return !token_; }
    // The Cookie and Authorization headers of a request (empty when missing).
    bool allows(std::string_view cookieHeader, std::string_view authorization) const;
    // A token offered by the login form.
    bool matches(std::string_view offered) const;

private:
    std::optional<std::string> token_;
};

// The value of a cookie in a Cookie header.
std::optional<std::string_view> cookieValue(std::string_view header, std::string_view name);

}  // namespace vez::ctl
