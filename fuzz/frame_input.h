#pragma once
// The fuzzer's bytes as an analyzer frame of a fixed length, as the poll loop would hold
// it: cut to the length, or padded with zeros.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vez::fuzz {

inline std::vector<std::uint8_t> frameOf(const std::uint8_t* data, std::size_t size,
                                         std::size_t length) {
    std::vector<std::uint8_t> frame(length, 0);
    std::copy_n(data, std::min(size, length), frame.begin());
    return frame;
}

}  // namespace vez::fuzz
