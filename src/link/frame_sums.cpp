/*
 * Checks the five sums that end a received frame and writes the four that end a packet. Both
 * directions carry one running total forward, so a later sum also covers the sums stored ahead of
 * it.
 */
#include "link/frames.h"

namespace vez {

bool verifyReceiveSums(const std::uint8_t* frame, std::size_t length) {
    std::uint32_t sum = 1;
    const std::size_t firstSum = length - 10;
    for (std::size_t i = 0; i < firstSum; ++i) sum += frame[i];
    // Each later sum covers the bytes of the sums stored before it.
    for (std::size_t at = firstSum; at < length; at += 2) {
        if (wire::u16(frame + at) != static_cast<std::uint16_t>(sum)) return false;
        sum += frame[at] + frame[at + 1];
    }
    return true;
}

bool isValidStatusFrame(const std::uint8_t* frame) {
    return frame[0] == kStatusFrameType && verifyReceiveSums(frame, kStatusFrameLength);
}

bool isValidRecordFrame(const std::uint8_t* frame) {
    // 33 records end at byte 2 + 33 x 15 = 497, exactly where the stamp begins.
    return frame[0] == kRecordFrameType && frame[1] <= kMaxRecordsPerFrame &&
           verifyReceiveSums(frame, kRecordFrameLength);
}

void appendTransmitSums(std::uint8_t* packet) {
    std::uint32_t sum = 1;
    for (std::size_t i = 0; i < 504; ++i) sum += packet[i];
    for (std::size_t at = 504; at < kPacketLength; at += 2) {
        wire::put16(packet + at, sum);
        // The extra 1 raises the start value: the sum at 504 starts at 1, the one at 506 at 2.
        sum += packet[at] + packet[at + 1] + 1;
    }
}

}  // namespace vez
