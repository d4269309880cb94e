/*
 * Assembles and splits integers byte by byte, so the result depends on neither the host's byte
 * order nor the pointer's alignment. The number in each name is the width in bits, and the caller
 * must supply that many bytes.
 */
#pragma once
// Little-endian field access shared by every frame layout on the analyzer wire.

#include <cstdint>

namespace vez::wire {

inline std::uint16_t u16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
inline std::int16_t s16(const std::uint8_t* p) { return static_cast<std::int16_t>(u16(p)); }
inline std::uint32_t u24(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16);
}
inline std::uint64_t u40(const std::uint8_t* p) {
    return static_cast<std::uint64_t>(u24(p)) | (static_cast<std::uint64_t>(p[3]) << 24) |
           (static_cast<std::uint64_t>(p[4]) << 32);
}

// Higher bits are dropped: 0x123456 stores 56 34. put24 relies on this when it passes its whole
// value.
inline void put16(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
inline void put24(std::uint8_t* p, std::uint32_t v) {
    put16(p, v);
    p[2] = static_cast<std::uint8_t>(v >> 16);
}

}  // namespace vez::wire
