#include "link/frame_scan.h"

#include <algorithm>

#include "link/frames.h"
#include "link/wire.h"

namespace vez {

void FrameScanner::prepare(const std::uint8_t* buffer, std::size_t readLength) {
    buffer_ = buffer;
    // A frame cut by the end of the read is checked against the stale bytes after it,
    // so the prefix must reach as far as a record frame tested at the last byte of a
    // status frame that starts at the last candidate.
    const std::size_t last = std::min(readLength, kLastScanStart);
    const std::size_t end =
        std::min(kReceiveBufferSize, last + kStatusFrameLength + kRecordFrameLength);
    prefix_[0] = 0;
    for (std::size_t i = 0; i < end; ++i) prefix_[i + 1] = prefix_[i] + buffer[i];
}

bool FrameScanner::sumsMatch(std::size_t start, std::size_t length) const {
    const std::size_t firstSum = start + length - 10;
    std::uint32_t sum = 1 + prefix_[firstSum] - prefix_[start];
    for (std::size_t at = firstSum; at < start + length; at += 2) {
        if (wire::u16(buffer_ + at) != static_cast<std::uint16_t>(sum)) return false;
        sum += buffer_[at] + buffer_[at + 1];
    }
    return true;
}

bool FrameScanner::isStatusFrameAt(std::size_t start) const {
    return buffer_[start] == kStatusFrameType && sumsMatch(start, kStatusFrameLength);
}

bool FrameScanner::isRecordFrameAt(std::size_t start) const {
    return buffer_[start] == kRecordFrameType && buffer_[start + 1] <= kMaxRecordsPerFrame &&
           sumsMatch(start, kRecordFrameLength);
}

}  // namespace vez
