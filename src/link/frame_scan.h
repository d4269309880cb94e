#pragma once
// Finds the valid frames in one read. Sums are taken from a running prefix of the
// buffer, so a candidate costs the same few operations whatever its length and a
// read full of type bytes costs about as much as a clean one.

#include <array>
#include <cstddef>
#include <cstdint>

namespace vez {

inline constexpr std::size_t kReceiveBufferSize = 8192;
// Start positions from here on are never examined: every frame lies inside the buffer.
inline constexpr std::size_t kLastScanStart = 7679;

class FrameScanner {
public:
    // Prepares the prefix sums of `buffer` for candidates at positions below `readLength`.
    void prepare(const std::uint8_t* buffer, std::size_t readLength);
    // The five receive sums of a frame of `length` (128 or 512) starting at `start`.
    bool sumsMatch(std::size_t start, std::size_t length) const;
    bool isStatusFrameAt(std::size_t start) const;
    bool isRecordFrameAt(std::size_t start) const;

private:
    const std::uint8_t* buffer_ = nullptr;
    // prefix_[i] = sum of bytes 0..i-1 (fits: 8192 x 255).
    std::array<std::uint32_t, kReceiveBufferSize + 1> prefix_{};
};

}  // namespace vez
