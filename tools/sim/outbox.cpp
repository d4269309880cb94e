/*
 * Queues chunks of bytes and writes them strictly in push order, so a chunk that is not yet due
 * also holds back those behind it.
 */
#include "sim/outbox.h"

namespace vez::sim {

void Outbox::push(std::span<const std::uint8_t> bytes, Time notBefore) {
    chunks_.push_back({{bytes.begin(), bytes.end()}, notBefore});
    queued_ += bytes.size();
}

void Outbox::flush(TcpConnection& connection, Time now) {
    while (!chunks_.empty() && chunks_.front().notBefore <= now && connection.open()) {
        auto& bytes = chunks_.front().bytes;
        const std::size_t n = connection.write(bytes);
        queued_ -= n;
        // After a short write the unsent tail stays in front, and the next flush resumes there.
        if (n < bytes.size()) {
            bytes.erase(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
            return;
        }
        chunks_.pop_front();
    }
}

void Outbox::clear() {
    chunks_.clear();
    queued_ = 0;
}

}  // namespace vez::sim
