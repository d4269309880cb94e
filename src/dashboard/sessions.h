#pragma once
// Who logged in: each login gets a random session id for its cookie (never the token itself),
// which expires and lives only as long as the server: a restart, or a token changed and the
// server restarted, ends every session. A session opened by an account carries the account's
// name and role, and a CSRF token of its own that every request changing anything must repeat.
// Failed logins are throttled per client address and per account.

#include <chrono>
#include <cstddef>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "lab/accounts.h"

namespace vez::dashboard {

using Clock = std::chrono::steady_clock;

// 256 random bits as hex.
std::string randomSecret();

struct SessionOwner {
    std::string account;  // empty: a session of the read-only token
    lab::Role role = lab::Role::Viewer;
};

struct Session {
    SessionOwner owner;
    std::string csrf;
    Clock::time_point expires;
};

class Sessions {
public:
    explicit Sessions(std::chrono::seconds life, std::size_t most = 10000)
        : life_(life), most_(most) {}
    // A new session's id, never one given before.
    std::string open(Clock::time_point now, SessionOwner owner = {});
    std::optional<Session> find(const std::string& id, Clock::time_point now);
    bool valid(const std::string& id, Clock::time_point now) { return find(id, now).has_value(); }
    void close(const std::string& id);
    std::chrono::seconds life() const { return life_; }

private:
    std::chrono::seconds life_;
    std::size_t most_;
    std::map<std::string, Session> sessions_;
    std::mutex mutex_;
};

// A few failures from one address (or for one account) are free; after them each failure closes
// the address to logins for twice as long as the one before, up to a quarter of an hour. A
// success, or an hour without failures, forgets them.
class LoginThrottle {
public:
    static constexpr int kFreeFailures = 5;
    static constexpr std::chrono::seconds kLongestWait{900};

    explicit LoginThrottle(std::size_t most = 10000) : most_(most) {}
    // How long the address must still wait before its next attempt is heard; nullopt: not.
    std::optional<std::chrono::seconds> wait(const std::string& address, Clock::time_point now);
    void failed(const std::string& address, Clock::time_point now);
    void succeeded(const std::string& address);

private:
    struct Record {
        int failures = 0;
        Clock::time_point closedUntil{}, last{};
    };
    std::size_t most_;
    std::map<std::string, Record> records_;
    std::mutex mutex_;
};

}  // namespace vez::dashboard
