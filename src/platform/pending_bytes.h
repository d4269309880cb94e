#pragma once
// Bytes a non-blocking descriptor did not take yet. A command is never cut by the next one,
// and a peer that stops reading does not make the queue grow without end.

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vez {

class PendingBytes {
public:
    // More than this waiting means the peer is not reading; older bytes are dropped.
    static constexpr std::size_t kLimit = 64 * 1024;

    void add(const std::uint8_t* data, std::size_t size) {
        if (bytes_.size() + size > kLimit) bytes_.clear();
        bytes_.insert(bytes_.end(), data, data + size);
    }
    // Hands the bytes to `send(data, size)` until it takes none (would block, or failed).
    template <class Send>
    void flush(Send&& send) {
        while (!bytes_.empty()) {
            const ssize_t n = send(bytes_.data(), bytes_.size());
            if (n <= 0) return;
            bytes_.erase(bytes_.begin(), bytes_.begin() + n);
        }
    }
    void clear() { bytes_.clear(); }

private:
    std::vector<std::uint8_t> bytes_;
};

}  // namespace vez
