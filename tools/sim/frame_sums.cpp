#include "sim/frame_sums.h"

#include "sim/wire.h"

namespace vez::sim {

void sealFrame(std::uint8_t* frame, std::size_t size) {
    std::uint32_t sum = 1;
    const std::size_t firstSum = size - 10;
    for (std::size_t i = 0; i < firstSum; ++i) sum += frame[i];
    for (std::size_t k = 0; k < 5; ++k) {
        std::uint8_t* at = frame + firstSum + 2 * k;
        put16(at, sum);
        // The next sum covers everything ahead of it, these two bytes included.
        sum += at[0] + at[1];
    }
}

std::array<std::uint16_t, 4> transmitSums(const std::uint8_t* packet) {
    std::array<std::uint16_t, 4> sums{};
    std::uint32_t sum = 1;
    for (std::size_t i = 0; i < kPacketSize - 8; ++i) sum += packet[i];
    for (std::size_t k = 0; k < 4; ++k) {
        sums[k] = static_cast<std::uint16_t>(sum);
        // Each later sum starts one higher than the one before and covers its two bytes.
        sum = sums[k] + (sums[k] & 0xFF) + (sums[k] >> 8) + 1;
    }
    return sums;
}

bool packetSumsValid(const std::uint8_t* packet) {
    const auto sums = transmitSums(packet);
    for (std::size_t k = 0; k < 4; ++k) {
        if (get16(packet + kPacketSize - 8 + 2 * k) != sums[k]) return false;
    }
    return true;
}

}  // namespace vez::sim
