/*
 * Keeps one frame in flight at a time, between the device memory and the acknowledgements. The
 * records are only peeked at until acknowledge releases them, so an unacknowledged frame loses
 * nothing.
 */
#include "sim/record_handover.h"

#include <array>

#include "sim/frame_builder.h"

namespace vez::sim {

namespace {

constexpr std::uint32_t kStampMask = 0xFFFFFF;

}  // namespace

const RecordFrame* RecordHandover::nextTransmission() {
    stamp_ = (stamp_ + 1) & kStampMask;
    if (inFlight_) {
        restampRecordFrame(frame_, stamp_);
        return &frame_;
    }
    std::array<RecordBytes, kRecordsPerFrame> records;
    count_ = memory_.peek(records);
    if (count_ == 0) return nullptr;
    first_ = memory_.oldest();
    // Never number a frame 0: that is what a workstation acknowledges before it has taken
    // any frame over.
    if (++number_ == 0) number_ = 1;
    frame_ = buildRecordFrame(std::span(records.data(), count_), stamp_, number_);
    inFlight_ = true;
    return &frame_;
}

void RecordHandover::acknowledge(std::uint16_t frameNumber) {
    // A late or repeated acknowledgement carries another number or finds nothing in flight, and
    // must not release records.
    if (!inFlight_ || frameNumber != number_) return;
    // With first_ 100 and 33 records, this passes 133, one past the frame.
    memory_.release(first_ + count_);
    inFlight_ = false;
}

std::optional<std::uint16_t> RecordHandover::frameInFlight() const {
    if (!inFlight_) return std::nullopt;
    return number_;
}

}  // namespace vez::sim
