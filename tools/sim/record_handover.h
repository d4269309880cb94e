#pragma once
// Hands the memory over to the workstation 33 records at a time. A frame is sent again and
// again, each time with a new stamp, until its number comes back in an acknowledge packet;
// only then are its records released and the next frame built.

#include <cstdint>
#include <optional>

#include "sim/device_memory.h"
#include "sim/wire.h"

namespace vez::sim {

class RecordHandover {
public:
    explicit RecordHandover(DeviceMemory& memory) : memory_(memory) {}

    // The frame to send now with a fresh stamp, or nothing when the memory is empty.
    const RecordFrame* nextTransmission();
    void acknowledge(std::uint16_t frameNumber);

    std::optional<std::uint16_t> frameInFlight() const;

private:
    DeviceMemory& memory_;
    RecordFrame frame_{};
    bool inFlight_ = false;
    std::uint64_t first_ = 0;  // sequence number of the frame's first record
    std::size_t count_ = 0;
    std::uint16_t number_ = 0;
    std::uint32_t stamp_ = 0;
};

}  // namespace vez::sim
