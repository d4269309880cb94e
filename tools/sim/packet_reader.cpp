/*
 * Gathers stream bytes in a buffer, hands on the valid packets in it and drops what it has passed
 * over.
 */
#include "sim/packet_reader.h"

#include "sim/wire.h"

namespace vez::sim {

std::size_t PacketReader::feed(std::span<const std::uint8_t> bytes, const Handler& handler) {
    buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
    std::size_t p = 0;
    std::size_t skipped = 0;
    while (p < buffer_.size()) {
        if (buffer_[p] == kPacketType) {
            if (buffer_.size() - p < kPacketSize) break;  // wait for the rest
            if (const auto header = readPacket(buffer_.data() + p)) {
                handler(*header, buffer_.data() + p);
                p += kPacketSize;
                continue;
            }
        }
        // Moving one byte at a time, even past a failed candidate, still finds a packet that
        // begins inside it.
        ++p;
        ++skipped;
    }
    buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(p));
    return skipped;
}

}  // namespace vez::sim
