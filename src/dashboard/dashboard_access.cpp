/*
 * Decides who a request comes from and whether a login succeeds. caller() tries open access, then
 * the bearer token, then the session cookie; login() and loginAccount() consult the throttle
 * before checking any secret and open the session that caller() later finds by its cookie. Both
 * logins share throttle_ for addresses, while accountThrottle_ counts by account name. The free
 * functions read and compare the values these steps depend on: addresses, cookies and the token
 * file.
 */
#include "dashboard/dashboard_access.h"

#include <arpa/inet.h>
#include <sys/stat.h>

#include <fstream>
#include <stdexcept>

namespace vez::dashboard {
namespace {

std::string_view trimmed(std::string_view s) {
    const std::size_t from = s.find_first_not_of(" \t\r\n");
    if (from == std::string_view::npos) return {};
    return s.substr(from, s.find_last_not_of(" \t\r\n") + 1 - from);
}

}  // namespace

std::string clientAddress(const std::string& peer, std::optional<std::string_view> realIp,
                          bool behindTls) {
    // The header is believed only when TLS is handled in front and the connection comes from this
    // machine; a remote peer could write anything into it. Text that is not exactly one IPv4 or
    // IPv6 address, such as a comma-separated list, gives the peer instead.
    if (!behindTls || !realIp || !isLoopback(peer)) return peer;
    const std::string given(trimmed(*realIp));
    in_addr v4{};
    in6_addr v6{};
    const bool address = ::inet_pton(AF_INET, given.c_str(), &v4) == 1 ||
                         ::inet_pton(AF_INET6, given.c_str(), &v6) == 1;
    return address ? given : peer;
}

bool sameSecret(std::string_view a, std::string_view b) {
    // A length difference is recorded at the start and the loop still covers all of a, so the time
    // taken does not show where the first mismatch lies. Past the end of b a zero stands in, which
    // avoids reading outside it.
    unsigned char diff = a.size() == b.size() ? 0 : 1;
    for (std::size_t k = 0; k < a.size(); ++k) {
        diff |= static_cast<unsigned char>(a[k] ^ (k < b.size() ? b[k] : 0));
    }
    return diff == 0;
}

std::string readTokenFile(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        throw std::invalid_argument("cannot read the token file " + path);
    }
    // Any group or other permission bit is refused, not just reading: mode 0640 fails and 0600
    // passes.
    if ((st.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        throw std::invalid_argument("the token file " + path +
                                    " may be read by other users: chmod 600 it");
    }
    std::ifstream in(path);
    std::string line;
    if (!in || !std::getline(in, line)) {
        throw std::invalid_argument("cannot read the token file " + path);
    }
    // Only the first line counts, and trimming drops the carriage return of a CRLF file. An empty
    // line passes the character loop and is left to the length check.
    const std::string token(trimmed(line));
    // It travels as it is in a header and a form field: characters neither needs to quote.
    for (const char c : token) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                           (c >= '0' && c <= '9') ||
                           std::string_view("-._~+/=").find(c) != std::string_view::npos;
        if (!plain) {
            throw std::invalid_argument("the token in " + path +
                                        " may hold only letters, digits and - . _ ~ + / =");
        }
    }
    if (token.size() < kMinTokenLength) {
        throw std::invalid_argument("the token in " + path + " is shorter than " +
                                    std::to_string(kMinTokenLength) + " characters");
    }
    return token;
}

bool isLoopback(std::string_view host) {
    if (host == "localhost") return true;
    // Brackets around an IPv6 host are stripped; the size test keeps a lone "[" from matching. The
    // copy is needed because inet_pton wants a terminated string.
    const std::string h(host.size() > 1 && host.front() == '[' && host.back() == ']'
                            ? host.substr(1, host.size() - 2)
                            : host);
    in_addr v4{};
    // s_addr is in network order, so ntohl() is needed before the shift for the first octet to end
    // up lowest; the whole 127 block counts as loopback.
    if (::inet_pton(AF_INET, h.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    return ::inet_pton(AF_INET6, h.c_str(), &v6) == 1 && IN6_IS_ADDR_LOOPBACK(&v6);
}

std::optional<std::string_view> cookieValue(std::string_view header, std::string_view name) {
    while (!header.empty()) {
        // For "a=1; b=2" the first pass cuts at 3 and removes 4 characters. The last pair has no
        // ';', so min() turns npos into the remaining length and end + 1 cannot wrap.
        const std::size_t end = std::min(header.find(';'), header.size());
        const std::string_view pair = trimmed(header.substr(0, end));
        header.remove_prefix(std::min(end + 1, header.size()));
        const std::size_t eq = pair.find('=');
        // Splits at the first '=' only, so a value may contain more of them. With duplicate names
        // the first wins, and the returned view points into the header.
        if (eq != std::string_view::npos && pair.substr(0, eq) == name) return pair.substr(eq + 1);
    }
    return std::nullopt;
}

std::optional<Caller> DashboardAccess::caller(std::string_view cookieHeader,
                                              std::string_view authorization,
                                              Clock::time_point now) {
    if (open()) return Caller{};
    constexpr std::string_view kBearer = "Bearer ";
    // A wrong bearer token is not final: the request may still be accepted by its cookie. A
    // matching one gives a Caller without a session id or CSRF value.
    if (token_ && authorization.substr(0, kBearer.size()) == kBearer &&
        sameSecret(*token_, trimmed(authorization.substr(kBearer.size())))) {
        return Caller{};
    }
    const auto cookie = cookieValue(cookieHeader, kSessionCookie);
    if (!cookie) return std::nullopt;
    const std::string id(*cookie);
    const auto session = sessions_.find(id, now);
    if (!session) return std::nullopt;
    return Caller{id, session->owner, session->csrf};
}

LoginResult DashboardAccess::login(std::string_view offered, const std::string& address,
                                   Clock::time_point now) {
    LoginResult r;
    if (!token_) return r;
    // Asked before the comparison, so even the right token is turned away while the address has to
    // wait.
    if (const auto wait = throttle_.wait(address, now)) {
        r.outcome = LoginResult::Outcome::Throttled;
        r.wait = *wait;
        return r;
    }
    if (!sameSecret(*token_, offered)) {
        throttle_.failed(address, now);
        return r;
    }
    throttle_.succeeded(address);
    r.outcome = LoginResult::Outcome::Opened;
    r.session = sessions_.open(now);
    return r;
}

LoginResult DashboardAccess::loginAccount(const std::string& name, const std::string& address,
                                          Clock::time_point now,
                                          const std::function<std::optional<lab::Role>()>& check) {
    LoginResult r;
    if (!accounts_) return r;
    const auto byAddress = throttle_.wait(address, now);
    const auto byName = accountThrottle_.wait(name, now);
    if (byAddress || byName) {
        r.outcome = LoginResult::Outcome::Throttled;
        // The longer wait applies: 5 seconds for the address and 30 for the name give 30, and a
        // side without a wait counts as 0.
        r.wait = std::max(byAddress.value_or(std::chrono::seconds(0)),
                          byName.value_or(std::chrono::seconds(0)));
        return r;
    }
    // If check() throws, as on a database error, neither throttle records a failure and no session
    // is opened.
    const auto role = check();
    if (!role) {
        throttle_.failed(address, now);
        accountThrottle_.failed(name, now);
        return r;
    }
    throttle_.succeeded(address);
    accountThrottle_.succeeded(name);
    r.outcome = LoginResult::Outcome::Opened;
    // The role is fixed in the session here; ControlRoutes looks the account up again before a
    // change or an admin read.
    r.session = sessions_.open(now, SessionOwner{name, *role});
    return r;
}

}  // namespace vez::dashboard
