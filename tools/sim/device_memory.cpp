/*
 * Keeps records in a ring whose ends are running counts; only the modulo turns them into slots.
 */
#include "sim/device_memory.h"

#include <algorithm>

namespace vez::sim {

DeviceMemory::DeviceMemory(std::size_t capacity) : records_(capacity) {}

void DeviceMemory::store(const RecordBytes& record) {
    if (size() == records_.size()) {
        ++head_;
        overflowed_ = true;
    }
    records_[tail_ % records_.size()] = record;
    ++tail_;
}

std::size_t DeviceMemory::peek(std::span<RecordBytes> out) const {
    const std::size_t n = std::min(out.size(), size());
    for (std::size_t i = 0; i < n; ++i) out[i] = records_[(head_ + i) % records_.size()];
    return n;
}

// An end at or below the oldest record changes nothing; one beyond the newest empties the ring.
void DeviceMemory::release(std::uint64_t end) { head_ = std::clamp(end, head_, tail_); }

}  // namespace vez::sim
