#pragma once
// Building the frames the device sends: measurement records, record frames and the status
// frame.

#include <array>
#include <cstdint>
#include <span>

#include "sim/channel_reading.h"
#include "sim/measured_point.h"
#include "sim/wire.h"

namespace vez::sim {

RecordBytes encodeRecord(const MeasuredPoint& point);

// A sealed record frame of at most 33 records.
RecordFrame buildRecordFrame(std::span<const RecordBytes> records, std::uint32_t stamp,
                             std::uint16_t frameNumber);
// Gives an existing record frame a new transmission stamp and seals it again.
void restampRecordFrame(RecordFrame& frame, std::uint32_t stamp);

struct DeviceFlags {
    static constexpr std::uint8_t kMemoryHalfFull = 0x80;
    static constexpr std::uint8_t kMemoryOverflow = 0x40;
    static constexpr std::uint8_t kOption = 0x01;
};

struct StatusFields {
    std::uint8_t deviceType = 0;
    std::uint64_t clockTicks = 0;  // kept to 40 bits on the wire
    std::uint8_t flags = 0;
    std::uint8_t masterMask = 0xFF;
    std::array<ChannelReading, kChannelSlots> channels{};
    std::uint16_t linkQualityA = 0;
    std::uint16_t linkQualityB = 0;
    std::uint32_t recordsWaiting = 0;
    std::uint64_t operatingTicks = 0;
};

StatusFrame buildStatusFrame(const StatusFields& fields);

}  // namespace vez::sim
