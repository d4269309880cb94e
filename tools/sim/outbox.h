#pragma once
// Bytes waiting for the connection, in order. A chunk may be held back until a given time,
// which is how a frame is split across two of the workstation's reads.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <span>
#include <vector>

#include "sim/tcp.h"

namespace vez::sim {

class Outbox {
public:
    using Time = std::chrono::nanoseconds;

    void push(std::span<const std::uint8_t> bytes, Time notBefore);
    // Writes every chunk that is due, in order, as far as the socket takes them.
    void flush(TcpConnection& connection, Time now);
    void clear();
    std::size_t queued() const { return queued_; }

private:
    struct Chunk {
        std::vector<std::uint8_t> bytes;
        Time notBefore;
    };
    std::deque<Chunk> chunks_;
    std::size_t queued_ = 0;
};

}  // namespace vez::sim
