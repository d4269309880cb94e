/*
 * Keeps login sessions and failed-login records in two maps in memory, each behind its own mutex,
 * with the caller passing in the current time. A session gets two separate random secrets, one as
 * its key in the map and one as its CSRF token. In the throttle wait() only reads; failed() counts
 * and closes, and succeeded() drops the record. Either map, when full, gives up an old entry for a
 * new one.
 */
#include "dashboard/sessions.h"

#include <sys/random.h>

#include <algorithm>
#include <array>
#include <stdexcept>

namespace vez::dashboard {

std::string randomSecret() {
    std::array<unsigned char, 32> bits{};
    // A short count is refused too: the bytes not filled would stay zero and weaken the secret.
    if (::getrandom(bits.data(), bits.size(), 0) != static_cast<ssize_t>(bits.size())) {
        throw std::runtime_error("no random bytes for a session id");
    }
    static const char* const hex = "0123456789abcdef";
    std::string id;
    for (const unsigned char b : bits) id += {hex[b >> 4], hex[b & 15]};
    return id;
}

std::string Sessions::open(Clock::time_point now, SessionOwner owner) {
    std::string id = randomSecret();
    Session session{std::move(owner), randomSecret(), now + life_};
    const std::lock_guard lock(mutex_);
    // Expired sessions go first, so a live one is given up only when live ones alone fill the map.
    std::erase_if(sessions_, [now](const auto& s) { return s.second.expires <= now; });
    if (sessions_.size() >= most_) {
        // Full of live sessions: the one that would end first goes.
        sessions_.erase(std::min_element(
            sessions_.begin(), sessions_.end(),
            [](const auto& a, const auto& b) { return a.second.expires < b.second.expires; }));
    }
    sessions_[id] = std::move(session);
    return id;
}

std::optional<Session> Sessions::find(const std::string& id, Clock::time_point now) {
    const std::lock_guard lock(mutex_);
    const auto it = sessions_.find(id);
    if (it == sessions_.end()) return std::nullopt;
    // Returns a copy, which stays valid once the lock is released. A session whose end is exactly
    // now counts as ended, as in open().
    if (it->second.expires > now) return it->second;
    sessions_.erase(it);
    return std::nullopt;
}

void Sessions::close(const std::string& id) {
    const std::lock_guard lock(mutex_);
    sessions_.erase(id);
}

std::optional<std::chrono::seconds> LoginThrottle::wait(const std::string& address,
                                                        Clock::time_point now) {
    const std::lock_guard lock(mutex_);
    const auto it = records_.find(address);
    if (it == records_.end() || it->second.closedUntil <= now) return std::nullopt;
    // Rounded up, so 0.2 s left is reported as 1 s and not as no wait.
    return std::chrono::ceil<std::chrono::seconds>(it->second.closedUntil - now);
}

void LoginThrottle::failed(const std::string& address, Clock::time_point now) {
    const std::lock_guard lock(mutex_);
    if (records_.size() >= most_ && !records_.count(address)) {
        // Full: the address heard from longest ago is forgotten.
        records_.erase(std::min_element(
            records_.begin(), records_.end(),
            [](const auto& a, const auto& b) { return a.second.last < b.second.last; }));
    }
    Record& r = records_[address];
    // An hour without a failure starts the count again.
    if (now - r.last > std::chrono::hours(1)) r.failures = 0;
    r.last = now;
    if (++r.failures <= kFreeFailures) return;
    // The sixth failure has 6 - 5 - 1 = 0 doublings and closes for 1 s, the seventh for 2 s, the
    // fifteenth for 512 s; from the sixteenth on, 1024 s is cut to 900. The bound of 10 also keeps
    // the shift in range however long the failures go on.
    const int doublings = std::min(r.failures - kFreeFailures - 1, 10);
    r.closedUntil =
        now + std::min<std::chrono::seconds>(std::chrono::seconds(1LL << doublings), kLongestWait);
}

void LoginThrottle::succeeded(const std::string& address) {
    const std::lock_guard lock(mutex_);
    records_.erase(address);
}

}  // namespace vez::dashboard
