/*
 * Fills byte vectors with low-byte-first fields and finishes them with five chained 16-bit sums in
 * the last ten bytes. Status frames are 128 bytes, put together by chained setters; record frames
 * are 512 bytes and come from one call. Sealing has to come last, since a byte changed afterwards
 * no longer agrees with the sums.
 */
#pragma once
// Builds analyzer frames for tests, sealed with the receive sums computed here
// independently of the code under test.

#include <cstdint>
#include <vector>

namespace vez::test {

// Sum k starts from 1 and takes in the sums stored before it, so they must be computed in rising
// k. In a 128-byte frame the first covers bytes 0 to 117 and lands at 118; the fifth covers 0 to
// 125 and lands at 126.
inline void sealReceive(std::vector<std::uint8_t>& f) {
    const std::size_t n = f.size();
    for (int k = 1; k <= 5; ++k) {
        unsigned s = 1;
        for (std::size_t i = 0; i <= n - 13 + 2 * k; ++i) s += f[i];
        f[n - 12 + 2 * k] = static_cast<std::uint8_t>(s & 0xFF);
        f[n - 11 + 2 * k] = static_cast<std::uint8_t>((s >> 8) & 0xFF);
    }
}

// Bits of v above `width` bytes are dropped; the caller keeps at + width within the vector.
inline void put(std::vector<std::uint8_t>& f, std::size_t at, std::uint64_t v, int width) {
    for (int i = 0; i < width; ++i) f[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

struct StatusFrameBuilder {
    std::vector<std::uint8_t> f = std::vector<std::uint8_t>(128, 0);
    StatusFrameBuilder() { f[0] = 1; }
    StatusFrameBuilder& deviceType(int t) { f[1] = static_cast<std::uint8_t>(t); return *this; }
    StatusFrameBuilder& clock(std::uint64_t ticks) { put(f, 2, ticks, 5); return *this; }
    StatusFrameBuilder& byte(std::size_t at, std::uint8_t v) { f[at] = v; return *this; }
    StatusFrameBuilder& recordsWaiting(std::uint32_t n) { put(f, 112, n, 3); return *this; }
    // Sums are worked out afresh from the current bytes, so a builder can be changed and built
    // again; anything set at 118 to 127 is overwritten.
    std::vector<std::uint8_t> build() { sealReceive(f); return f; }
};

struct Record {
    std::uint32_t cycle = 0;
    std::uint8_t step = 0, mode = 0, channel = 0, timeExponent = 0;
    std::uint16_t timeMantissa = 0, resistance = 0;
    std::int16_t voltage = 0, current = 0;
    std::uint8_t multiplier = 1, range = 0;
};

inline std::vector<std::uint8_t> recordFrame(const std::vector<Record>& records,
                                             std::uint16_t frameNumber, std::uint32_t stamp = 1) {
    std::vector<std::uint8_t> f(512, 0);
    f[0] = 5;
    f[1] = static_cast<std::uint8_t>(records.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
        const Record& r = records[i];
        // Callers pass at most 33 records: those end at 2 + 15 * 33 = 497, just where the stamp
        // begins.
        const std::size_t at = 2 + 15 * i;
        put(f, at, r.cycle, 3);
        f[at + 3] = r.step;
        f[at + 4] = r.mode;
        put(f, at + 5, r.timeMantissa, 2);
        // Channel 3 with exponent 2 gives 0x23; a channel above 15 would run into the exponent's
        // bits.
        f[at + 7] = static_cast<std::uint8_t>(r.channel | (r.timeExponent << 4));
        put(f, at + 8, r.resistance, 2);
        put(f, at + 10, static_cast<std::uint16_t>(r.voltage), 2);
        put(f, at + 12, static_cast<std::uint16_t>(r.current), 2);
        f[at + 14] = static_cast<std::uint8_t>(r.multiplier | (r.range << 4));
    }
    put(f, 497, stamp, 3);
    put(f, 500, frameNumber, 2);
    sealReceive(f);
    return f;
}

}  // namespace vez::test
