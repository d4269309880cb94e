#include "dashboard/sessions.h"

#include <sys/random.h>

#include <algorithm>
#include <array>
#include <stdexcept>

namespace vez::dashboard {

std::string Sessions::open(Clock::time_point now) {
    std::array<unsigned char, 32> bits{};
    if (::getrandom(bits.data(), bits.size(), 0) != static_cast<ssize_t>(bits.size())) {
        throw std::runtime_error("no random bytes for a session id");
    }
    static const char* const hex = "0123456789abcdef";
    std::string id;
    for (const unsigned char b : bits) id += {hex[b >> 4], hex[b & 15]};
    const std::lock_guard lock(mutex_);
    std::erase_if(expires_, [now](const auto& s) { return s.second <= now; });
    if (expires_.size() >= most_) {
        // Full of live sessions: the one that would end first goes.
        expires_.erase(
            std::min_element(expires_.begin(), expires_.end(),
                             [](const auto& a, const auto& b) { return a.second < b.second; }));
    }
    expires_[id] = now + life_;
    return id;
}

bool Sessions::valid(const std::string& id, Clock::time_point now) {
    const std::lock_guard lock(mutex_);
    const auto it = expires_.find(id);
    if (it == expires_.end()) return false;
    if (it->second > now) return true;
    expires_.erase(it);
    return false;
}

std::optional<std::chrono::seconds> LoginThrottle::wait(const std::string& address,
                                                        Clock::time_point now) {
    const std::lock_guard lock(mutex_);
    const auto it = records_.find(address);
    if (it == records_.end() || it->second.closedUntil <= now) return std::nullopt;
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
    const int doublings = std::min(r.failures - kFreeFailures - 1, 10);
    r.closedUntil =
        now + std::min<std::chrono::seconds>(std::chrono::seconds(1LL << doublings), kLongestWait);
}

void LoginThrottle::succeeded(const std::string& address) {
    const std::lock_guard lock(mutex_);
    records_.erase(address);
}

}  // namespace vez::dashboard
