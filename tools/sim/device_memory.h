#pragma once
// The analyzer's record memory: a ring of 270336 records. When it is full the oldest record
// gives way to the newest and the overflow is remembered for the status flags.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "sim/wire.h"

namespace vez::sim {

class DeviceMemory {
public:
    static constexpr std::size_t kCapacity = 270336;

    explicit DeviceMemory(std::size_t capacity = kCapacity);

    void store(const RecordBytes& record);
    // Copies up to out.size() of the oldest records; returns how many.
    std::size_t peek(std::span<RecordBytes> out) const;
    // Forgets every record whose sequence number is below `end` (sequence numbers count
    // every record ever stored).
    void release(std::uint64_t end);

    std::uint64_t oldest() const { return head_; }
    std::size_t size() const { return static_cast<std::size_t>(tail_ - head_); }
    bool halfFull() const { return size() >= records_.size() / 2; }
    bool overflowed() const { return overflowed_; }
    void clearOverflow() { overflowed_ = false; }

private:
    std::vector<RecordBytes> records_;
    std::uint64_t head_ = 0;
    std::uint64_t tail_ = 0;
    bool overflowed_ = false;
};

}  // namespace vez::sim
