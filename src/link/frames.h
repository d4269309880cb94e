#pragma once
// Byte layouts of the analyzer's frames and the workstation's packets, with read
// accessors that return plain integers. Scaling to physical units lives in units.h.

#include <cstddef>
#include <cstdint>

#include "link/wire.h"

namespace vez {

inline constexpr std::uint8_t kStatusFrameType = 1;
inline constexpr std::uint8_t kRecordFrameType = 5;
inline constexpr std::uint8_t kPacketType = 7;
inline constexpr std::size_t kStatusFrameLength = 128;
inline constexpr std::size_t kRecordFrameLength = 512;
inline constexpr std::size_t kPacketLength = 512;
inline constexpr std::size_t kRecordLength = 15;
inline constexpr int kMaxRecordsPerFrame = 33;

// Status frame (type 1, 128 bytes). Channel accessors take the index 0..7.
class StatusFrameView {
public:
    explicit StatusFrameView(const std::uint8_t* bytes) : b_(bytes) {}
    std::uint8_t deviceTypeCode() const { return b_[1]; }
    std::uint64_t clock() const { return wire::u40(b_ + 2); }
    std::uint8_t deviceFlags() const { return b_[7]; }
    std::uint8_t masterMask() const { return b_[9]; }
    std::uint8_t mode(int c) const { return b_[10 + c]; }
    std::uint32_t cycle(int c) const { return wire::u24(b_ + 18 + 3 * c); }
    std::uint8_t stepIndex(int c) const { return b_[42 + c]; }
    std::int16_t voltageCounts(int c) const { return wire::s16(b_ + 50 + 2 * c); }
    std::int16_t currentMantissa(int c) const { return wire::s16(b_ + 66 + 3 * c); }
    std::uint8_t currentRange(int c) const { return b_[68 + 3 * c] & 0x07; }
    std::uint16_t resistanceWord(int c) const { return wire::u16(b_ + 90 + 2 * c); }
    std::uint16_t linkQualityA() const { return wire::u16(b_ + 108); }
    std::uint16_t linkQualityB() const { return wire::u16(b_ + 110); }
    std::uint32_t recordsWaiting() const { return wire::u24(b_ + 112); }
    std::uint32_t operatingTimeUnits() const { return wire::u24(b_ + 115); }

private:
    const std::uint8_t* b_;
};

// One 15-byte measurement record inside a record frame.
class RecordView {
public:
    explicit RecordView(const std::uint8_t* bytes) : b_(bytes) {}
    std::uint32_t cycle() const { return wire::u24(b_); }
    std::uint8_t stepIndex() const { return b_[3]; }
    std::uint8_t mode() const { return b_[4]; }
    std::uint16_t timeMantissa() const { return wire::u16(b_ + 5); }
    std::uint8_t channel() const { return b_[7] & 0x07; }
    std::uint8_t timeExponent() const { return b_[7] >> 4; }
    std::uint16_t resistanceWord() const { return wire::u16(b_ + 8); }
    std::int16_t voltageCounts() const { return wire::s16(b_ + 10); }
    std::int16_t currentMantissa() const { return wire::s16(b_ + 12); }
    std::uint8_t currentMultiplier() const { return b_[14] & 0x0F; }
    std::uint8_t currentRange() const { return (b_[14] >> 4) & 0x07; }

private:
    const std::uint8_t* b_;
};

// Record frame (type 5, 512 bytes).
class RecordFrameView {
public:
    explicit RecordFrameView(const std::uint8_t* bytes) : b_(bytes) {}
    std::uint8_t count() const { return b_[1]; }
    RecordView record(int i) const { return RecordView(b_ + 2 + kRecordLength * i); }
    std::uint32_t stamp() const { return wire::u24(b_ + 497); }
    std::uint16_t frameNumber() const { return wire::u16(b_ + 500); }

private:
    const std::uint8_t* b_;
};

// Receive rule: five 16-bit sums in the last ten bytes, the k-th starting at 1 and
// covering every byte ahead of it. Only lengths 128 and 512 occur.
bool verifyReceiveSums(const std::uint8_t* frame, std::size_t length);

// A record frame whose count would run into the stamp and sums is not a frame.
bool isValidStatusFrame(const std::uint8_t* frame);
bool isValidRecordFrame(const std::uint8_t* frame);

// Transmit rule: four sums in bytes 504..511, the k-th starting at k.
void appendTransmitSums(std::uint8_t* packet);

}  // namespace vez
