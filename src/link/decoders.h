#pragma once
// Turn valid analyzer frames into live state and measured points.

#include <cstdint>

#include "core/station.h"

namespace vez {

// Updates DeviceState and the eight ChannelStates from a valid status frame, then
// runs the end-of-test check hook. A frame whose clock is not later than the last
// decoded one only updates the device type.
void decodeStatusFrame(Station& station, const std::uint8_t* frame);

// Hands every record of a valid record frame, in order, to the point intake hook.
void decodeRecordFrame(Station& station, const std::uint8_t* frame);

// The point held by one record (channel, cycle, step, mode, time, U, I, ESR).
MeasuredPoint decodeRecord(const std::uint8_t* record);

}  // namespace vez
