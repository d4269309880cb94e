#pragma once
// Hand-built workstation packets and an independent reading of the device's frames, written
// from the frame tables so the simulator's codec is checked against them, not against itself.

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <vector>

#include "sim/frame_sums.h"
#include "sim/wire.h"

namespace vez::sim::test {

inline std::uint16_t le16(const std::uint8_t* p) { return p[0] | (p[1] << 8); }
inline std::uint32_t le24(const std::uint8_t* p) { return le16(p) | (p[2] << 16); }

// The k-th sum of a received frame covers bytes 0 .. L-13+2k and starts at 1.
inline bool receiveSumsRight(const std::uint8_t* f, std::size_t size) {
    for (std::size_t k = 1; k <= 5; ++k) {
        std::uint32_t s = 1;
        for (std::size_t i = 0; i <= size - 13 + 2 * k; ++i) s += f[i];
        if (le16(f + size - 12 + 2 * k) != (s & 0xFFFF)) return false;
    }
    return true;
}

inline Packet packet(std::uint8_t channel, std::uint8_t flags) {
    Packet p{};
    p[0] = 7;
    p[1] = channel;
    p[2] = flags;
    return p;
}

inline Packet& seal(Packet& p) {
    const auto sums = transmitSums(p.data());
    for (std::size_t k = 0; k < 4; ++k) put16(p.data() + 504 + 2 * k, sums[k]);
    return p;
}

inline Packet acknowledge(std::uint16_t frameNumber) {
    Packet p = packet(0, 0);
    put16(p.data() + 8, frameNumber);
    return seal(p);
}

inline Packet stopPacket(std::uint8_t channel) {
    Packet p = packet(channel, 1);
    return seal(p);
}

inline Packet calibrationPacket(std::uint8_t channel, std::uint8_t code, std::uint16_t value) {
    Packet p = packet(channel, 128);
    p[7] = code;
    put16(p.data() + 8, value);
    return seal(p);
}

// A program of one "Заряд CC" step at 1 A (range 0) up to 4.2 V or one hour, with the
// start flag, the given data period code, no limits, and all channels masters.
inline Packet startPacket(std::uint8_t channel, std::uint8_t dataPeriod = 4,
                          std::uint8_t schemeMask = 0xFF) {
    Packet p = packet(channel, 2);
    put24(p.data() + 3, 1);
    p[6] = dataPeriod;
    p[7] = schemeMask;
    for (std::size_t at = 10; at < 18; at += 2) put16(p.data() + at, 0xFFFF);
    put16(p.data() + 22, 64);                     // dU 10 mV
    std::uint8_t* slot = p.data() + 24 + 10 * 3;  // first step of the cycle body
    slot[0] = 1;
    slot[1] = 0;
    put16(slot + 2, 12800);
    put16(slot + 4, 26880);
    put24(slot + 6, 549316);
    return seal(p);
}

// Cuts a byte stream into the frames it holds, as a reader that keeps bytes across reads.
struct Frames {
    std::vector<std::vector<std::uint8_t>> status, records;
    std::size_t foreign = 0;
};

inline Frames scanFrames(const std::vector<std::uint8_t>& bytes) {
    Frames out;
    std::size_t p = 0;
    while (p < bytes.size()) {
        const std::size_t size = bytes[p] == 1 ? 128 : bytes[p] == 5 ? 512 : 0;
        if (size && p + size <= bytes.size() && receiveSumsRight(bytes.data() + p, size)) {
            (size == 128 ? out.status : out.records)
                .emplace_back(bytes.begin() + p, bytes.begin() + p + size);
            p += size;
        } else {
            ++out.foreign;
            ++p;
        }
    }
    return out;
}

}  // namespace vez::sim::test
