#include "link/frame_scan.h"

#include <algorithm>

#include "link/frames.h"
#include "link/wire.h"

namespace vez {
namespace {

constexpr std::size_t kLastRecordStart = kReceiveBufferSize - kRecordFrameLength;

}  // namespace

void FrameScanner::prepare(const std::uint8_t* buffer, std::size_t readLength) {
    buffer_ = buffer;
    // A frame cut by the end of the read is checked against the stale bytes after it,
    // and a record frame is also tried at the last byte of a status frame just taken.
    const std::size_t last = std::min(readLength, kLastScanStart);
    const std::size_t reach = std::min(last + kStatusFrameLength, kLastRecordStart + 1);
    const std::size_t end = std::min(kReceiveBufferSize, reach + kRecordFrameLength);
    prefix_[0] = 0;
    for (std::size_t i = 0; i < end; ++i) prefix_[i + 1] = prefix_[i] + buffer[i];

    const std::uint32_t* pre = prefix_.data();
    for (std::size_t p = 0; p < reach; ++p) {
        const std::uint16_t statusSum = static_cast<std::uint16_t>(1 + pre[p + 118] - pre[p]);
        const std::uint16_t recordSum = static_cast<std::uint16_t>(1 + pre[p + 502] - pre[p]);
        const bool status = buffer[p] == kStatusFrameType && wire::u16(buffer + p + 118) == statusSum;
        const bool record = buffer[p] == kRecordFrameType && wire::u16(buffer + p + 502) == recordSum;
        candidate_[p] = static_cast<std::uint8_t>((status ? kStatusCandidate : 0) |
                                                  (record ? kRecordCandidate : 0));
    }
    std::fill(candidate_.begin() + static_cast<std::ptrdiff_t>(reach), candidate_.end(), 0);
}

bool FrameScanner::laterSumsMatch(std::size_t start, std::size_t length) const {
    const std::size_t firstSum = start + length - 10;
    std::uint32_t sum = 1 + prefix_[firstSum + 2] - prefix_[start];
    for (std::size_t at = firstSum + 2; at < start + length; at += 2) {
        if (wire::u16(buffer_ + at) != static_cast<std::uint16_t>(sum)) return false;
        sum += buffer_[at] + buffer_[at + 1];
    }
    return true;
}

}  // namespace vez
