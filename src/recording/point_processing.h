#pragma once
// Every measured point of a record frame passes through here: duplicates and
// out-of-sequence points are dropped, the point becomes a RAW line, steps and
// cycles that end produce their CLK lines, and the frame is marked taken over.

#include "core/station.h"

namespace vez {

void processMeasuredPoint(Station& station, const MeasuredPoint& point);

// The 12 characters "nnnnnnnn.txt" at the end of a RAW part name, for a cycle.
std::string rawPartSuffix(std::uint32_t cycle);

}  // namespace vez
