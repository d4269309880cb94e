#pragma once
// Finds the workstation's packets in the byte stream of a connection. Unlike the
// workstation's scan, the device keeps bytes across reads, so a packet split by the network
// is still taken; bytes that start no valid packet are skipped one at a time.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "sim/packet_codec.h"

namespace vez::sim {

class PacketReader {
public:
    using Handler = std::function<void(const PacketHeader&, const std::uint8_t* packet)>;

    // Adds bytes and hands every complete valid packet to `handler`; returns how many bytes
    // were skipped as foreign.
    std::size_t feed(std::span<const std::uint8_t> bytes, const Handler& handler);
    void clear() { buffer_.clear(); }

private:
    std::vector<std::uint8_t> buffer_;
};

}  // namespace vez::sim
