#pragma once
// The two check-sum rules of the analyzer wire. Frames the device sends carry five sums that
// each start at 1; packets it receives carry four sums where the k-th starts at k.

#include <array>
#include <cstddef>
#include <cstdint>

namespace vez::sim {

// Writes the five receive-side sums into the last ten bytes of a frame of `size` bytes.
void sealFrame(std::uint8_t* frame, std::size_t size);

// The four sums a 512-byte packet must carry, computed from its bytes 0..503.
std::array<std::uint16_t, 4> transmitSums(const std::uint8_t* packet);

// True when bytes 504..511 of the packet hold exactly its transmit sums.
bool packetSumsValid(const std::uint8_t* packet);

}  // namespace vez::sim
