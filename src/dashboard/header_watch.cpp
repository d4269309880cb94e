/*
 * Keeps a table of open connections and shuts down those whose headers are overdue. The server's
 * callbacks update the table, and one thread scans it under the same mutex. A connection is timed
 * from opened() or answered() until headersDone().
 */
#include "dashboard/header_watch.h"

#include <sys/socket.h>

namespace vez::dashboard {

using Clock = std::chrono::steady_clock;

HeaderWatch::HeaderWatch(std::chrono::seconds limit)
    : limit_(limit), thread_([this] { watch(); }) {}

HeaderWatch::~HeaderWatch() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void HeaderWatch::opened(const void* connection, int fd) {
    const std::lock_guard lock(mutex_);
    connections_[connection] = {fd, true, Clock::now()};
}

void HeaderWatch::headersDone(const void* connection) {
    const std::lock_guard lock(mutex_);
    if (const auto it = connections_.find(connection); it != connections_.end()) {
        it->second.waiting = false;
    }
}

void HeaderWatch::answered(const void* connection) {
    const std::lock_guard lock(mutex_);
    if (const auto it = connections_.find(connection); it != connections_.end()) {
        it->second.waiting = true;
        it->second.since = Clock::now();
    }
}

void HeaderWatch::closed(const void* connection) {
    const std::lock_guard lock(mutex_);
    connections_.erase(connection);
}

void HeaderWatch::watch() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        // The scan runs about twice a second, so a shutdown may come half a second past the limit.
        wake_.wait_for(lock, std::chrono::milliseconds(500));
        const auto now = Clock::now();
        for (auto& [connection, w] : connections_) {
            // Under the lock: closed() comes before the socket is, so the descriptor is still its.
            if (w.waiting && w.fd >= 0 && now - w.since > limit_) {
                ::shutdown(w.fd, SHUT_RDWR);
                // The entry stays until closed(); -1 keeps later scans from shutting it down
                // again.
                w.fd = -1;
            }
        }
    }
}

}  // namespace vez::dashboard
