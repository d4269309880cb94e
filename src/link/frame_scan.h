#pragma once
// Finds the valid frames in one read. Sums come from a running prefix of the buffer,
// and a first pass marks every position whose first sum fits, so a read full of
// type bytes costs about as much as a clean one.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "link/frames.h"

namespace vez {

inline constexpr std::size_t kReceiveBufferSize = 8192;
// Start positions from here on are never examined: every frame lies inside the buffer.
inline constexpr std::size_t kLastScanStart = 7679;

class FrameScanner {
public:
    // Prepares the checks of `buffer` for candidates at positions below `readLength`.
    void prepare(const std::uint8_t* buffer, std::size_t readLength);
    bool isStatusFrameAt(std::size_t start) const {
        return (candidate_[start] & kStatusCandidate) && laterSumsMatch(start, kStatusFrameLength);
    }
    bool isRecordFrameAt(std::size_t start) const {
        return (candidate_[start] & kRecordCandidate) && buffer_[start + 1] <= kMaxRecordsPerFrame &&
               laterSumsMatch(start, kRecordFrameLength);
    }
    // The first position from `from` on (below `end`) where a frame may start: no frame
    // starts at the positions skipped.
    std::size_t nextCandidate(std::size_t from, std::size_t end) const {
        while (from + 8 <= end) {
            std::uint64_t word;
            std::memcpy(&word, candidate_.data() + from, 8);
            if (word != 0) break;
            from += 8;
        }
        while (from < end && candidate_[from] == 0) ++from;
        return from;
    }

    // Walks one read of `readLength` bytes the way the poll tick does, calling
    // onStatus(position) and onRecord(position) for each valid frame in order.
    template <class OnStatus, class OnRecord>
    void scan(const std::uint8_t* buffer, std::size_t readLength, OnStatus&& onStatus,
              OnRecord&& onRecord) {
        if (readLength < kStatusFrameLength) return;
        prepare(buffer, readLength);
        const std::size_t end = readLength < kLastScanStart ? readLength : kLastScanStart;
        for (std::size_t p = nextCandidate(0, end); p < end; p = nextCandidate(p + 1, end)) {
            if (isStatusFrameAt(p)) {
                onStatus(p);
                p += kStatusFrameLength - 1;
            }
            // The record test also runs at the last byte of a status frame just taken;
            // no record frame is known there that would leave the buffer.
            if (isRecordFrameAt(p)) {
                onRecord(p);
                p += kRecordFrameLength - 1;
            }
        }
    }

private:
    bool laterSumsMatch(std::size_t start, std::size_t length) const;

    enum : std::uint8_t { kStatusCandidate = 1, kRecordCandidate = 2 };

    const std::uint8_t* buffer_ = nullptr;
    // prefix_[i] = sum of bytes 0..i-1 (fits: 8192 x 255).
    std::array<std::uint32_t, kReceiveBufferSize + 1> prefix_{};
    // Positions whose type byte and first sum fit a status or record frame.
    std::array<std::uint8_t, kReceiveBufferSize> candidate_{};
};

}  // namespace vez
