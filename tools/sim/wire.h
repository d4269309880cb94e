/*
 * Puts multi-byte fields together and takes them apart byte by byte, so neither the host's byte
 * order nor alignment matters. The wider helpers build on the narrower ones for their low bytes.
 * No bounds are checked: the pointer must have 2, 3 or 5 bytes behind it.
 */
#pragma once
// Little-endian field access and the fixed sizes of the analyzer's frames, as the device
// writes and reads them.

#include <array>
#include <cstddef>
#include <cstdint>

namespace vez::sim {

inline constexpr std::size_t kStatusFrameSize = 128;
inline constexpr std::size_t kRecordFrameSize = 512;
inline constexpr std::size_t kPacketSize = 512;
inline constexpr std::size_t kRecordSize = 15;
// 33 records of 15 bytes take 495 of a frame's 512, so one more would leave only 2 bytes for the
// rest.
inline constexpr std::size_t kRecordsPerFrame = 33;
inline constexpr std::size_t kChannelSlots = 8;
inline constexpr std::size_t kStepSlots = 48;

inline constexpr std::uint8_t kStatusType = 1;
inline constexpr std::uint8_t kRecordType = 5;
inline constexpr std::uint8_t kPacketType = 7;

// One device clock tick in seconds and in nanoseconds.
inline constexpr double kTickSeconds = 0.0065536;
// Must stay equal to kTickSeconds; as an integer it lets tick times add up without rounding.
inline constexpr std::int64_t kTickNanoseconds = 6'553'600;
inline constexpr double kVoltsPerCount = 0.00015625;

using StatusFrame = std::array<std::uint8_t, kStatusFrameSize>;
using RecordFrame = std::array<std::uint8_t, kRecordFrameSize>;
using Packet = std::array<std::uint8_t, kPacketSize>;
using RecordBytes = std::array<std::uint8_t, kRecordSize>;

inline std::uint16_t get16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
inline std::uint32_t get24(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(get16(p)) | (static_cast<std::uint32_t>(p[2]) << 16);
}
inline std::uint64_t get40(const std::uint8_t* p) {
    // The casts come first because shifting a 32-bit value by 32 is undefined.
    return static_cast<std::uint64_t>(get24(p)) | (static_cast<std::uint64_t>(p[3]) << 24) |
           (static_cast<std::uint64_t>(p[4]) << 32);
}

// Bits above the field are dropped silently: 0x12345 is stored as 45 23.
inline void put16(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
inline void put24(std::uint8_t* p, std::uint32_t v) {
    put16(p, v);
    p[2] = static_cast<std::uint8_t>(v >> 16);
}
inline void put40(std::uint8_t* p, std::uint64_t v) {
    put24(p, static_cast<std::uint32_t>(v));
    p[3] = static_cast<std::uint8_t>(v >> 24);
    p[4] = static_cast<std::uint8_t>(v >> 32);
}

}  // namespace vez::sim
