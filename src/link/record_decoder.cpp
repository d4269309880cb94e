/*
 * Unpacks received measurement records into physical values. decodeRecordFrame stores the frame
 * number in the station first, then decodes the records in wire order and passes each to the point
 * hook if one is installed. The frame-done hook runs once at the end, even when no record was
 * decoded.
 */
#include "link/decoders.h"
#include "link/frames.h"
#include "link/units.h"

namespace vez {

MeasuredPoint decodeRecord(const std::uint8_t* record) {
    const RecordView r(record);
    MeasuredPoint p;
    p.channel = r.channel();
    p.cycle = r.cycle();
    p.stepIndex = r.stepIndex();
    p.mode = r.mode();
    // At most 65535 x 2^15 ticks, which fits a 32-bit count.
    const std::uint32_t ticks = static_cast<std::uint32_t>(r.timeMantissa()) << r.timeExponent();
    // A mantissa of 1000 with exponent 3 is 8000 ticks, or 52.4288 s.
    p.time = ticks * kTickSeconds;
    p.esr = resistanceFromWord(r.resistanceWord());
    p.voltage = voltageFromCounts(r.voltageCounts());
    p.current = static_cast<double>(r.currentMantissa()) * r.currentMultiplier() *
                kAmperesPerCount[r.currentRange()];
    return p;
}

void decodeRecordFrame(Station& station, const std::uint8_t* frame) {
    const RecordFrameView f(frame);
    station.device.decodingFrameNumber = f.frameNumber();
    // Records past 33 would overlap the stamp and sums; such frames carry none.
    const int count = f.count() <= kMaxRecordsPerFrame ? f.count() : 0;
    for (int i = 0; i < count; ++i) {
        const MeasuredPoint point = decodeRecord(frame + 2 + kRecordLength * i);
        if (station.hooks.processMeasuredPoint) station.hooks.processMeasuredPoint(station, point);
    }
    if (station.hooks.recordFrameDone) station.hooks.recordFrameDone(station);
}

}  // namespace vez
