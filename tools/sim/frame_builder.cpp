/*
 * Packs measured points and channel readings into the fixed byte layouts of records, record frames
 * and status frames. Each starts zeroed, so bytes not written stay 0. Counts too large for their
 * 24 bits saturate, while the 40-bit clock wraps, and both kinds of frame are sealed after their
 * other fields are in.
 */
#include "sim/frame_builder.h"

#include <algorithm>
#include <cstring>

#include "sim/frame_sums.h"
#include "sim/units.h"

namespace vez::sim {

namespace {

constexpr std::uint64_t kClockMask = (std::uint64_t{1} << 40) - 1;
constexpr std::uint32_t kMax24 = 0xFFFFFF;
constexpr std::uint64_t kTicksPerOperatingUnit = 8192;
constexpr std::size_t kStampAt = 497;

}  // namespace

RecordBytes encodeRecord(const MeasuredPoint& point) {
    RecordBytes r{};
    put24(r.data(), std::min(point.cycle, kMax24));
    r[3] = point.stepIndex;
    r[4] = point.mode;
    const StepTime t = stepTime(point.stepTicks);
    put16(r.data() + 5, t.mantissa);
    // Channel in the low three bits, time exponent from bit 4 up: channel 5 with exponent 2 gives
    // 0x25.
    r[7] = static_cast<std::uint8_t>((point.channel & 7) | (t.exponent << 4));
    put16(r.data() + 8, esrWord(point.esr));
    put16(r.data() + 10, static_cast<std::uint16_t>(voltageCode(point.voltage)));
    const int range = point.range & 7;
    put16(r.data() + 12, static_cast<std::uint16_t>(currentMantissa(point.current, range)));
    // The multiplier is always 1: one mantissa spans a whole range.
    r[14] = static_cast<std::uint8_t>(1 | (range << 4));
    return r;
}

RecordFrame buildRecordFrame(std::span<const RecordBytes> records, std::uint32_t stamp,
                             std::uint16_t frameNumber) {
    RecordFrame f{};
    // Records past a frame's room are left out, and byte 1 carries the count really copied.
    const std::size_t n = std::min(records.size(), kRecordsPerFrame);
    f[0] = kRecordType;
    f[1] = static_cast<std::uint8_t>(n);
    for (std::size_t i = 0; i < n; ++i) {
        std::memcpy(f.data() + 2 + kRecordSize * i, records[i].data(), kRecordSize);
    }
    // Has to precede the restamp, which seals the frame.
    put16(f.data() + 500, frameNumber);
    restampRecordFrame(f, stamp);
    return f;
}

void restampRecordFrame(RecordFrame& frame, std::uint32_t stamp) {
    put24(frame.data() + kStampAt, stamp);
    sealFrame(frame.data(), frame.size());
}

StatusFrame buildStatusFrame(const StatusFields& s) {
    StatusFrame f{};
    f[0] = kStatusType;
    f[1] = s.deviceType;
    put40(f.data() + 2, s.clockTicks & kClockMask);
    f[7] = s.flags;
    f[9] = s.masterMask;
    // Fields lie in arrays by kind, not in blocks by channel: slot 2 has its cycle at 24, its
    // current at 72 and its range at 74.
    for (std::size_t c = 0; c < kChannelSlots; ++c) {
        const ChannelReading& ch = s.channels[c];
        const int range = ch.range & 7;
        f[10 + c] = ch.mode;
        put24(f.data() + 18 + 3 * c, std::min(ch.cycle, kMax24));
        f[42 + c] = ch.stepIndex;
        put16(f.data() + 50 + 2 * c, static_cast<std::uint16_t>(voltageCode(ch.voltage)));
        put16(f.data() + 66 + 3 * c,
              static_cast<std::uint16_t>(currentMantissa(ch.current, range)));
        f[68 + 3 * c] = static_cast<std::uint8_t>(range);
        put16(f.data() + 90 + 2 * c, esrWord(ch.esr));
    }
    put16(f.data() + 108, s.linkQualityA);
    put16(f.data() + 110, s.linkQualityB);
    put24(f.data() + 112, std::min(s.recordsWaiting, kMax24));
    // Limited in 64 bits before narrowing, so a long run stops at the maximum instead of wrapping;
    // 81920 ticks give 10.
    put24(f.data() + 115, static_cast<std::uint32_t>(std::min<std::uint64_t>(
                              s.operatingTicks / kTicksPerOperatingUnit, kMax24)));
    sealFrame(f.data(), f.size());
    return f;
}

}  // namespace vez::sim
