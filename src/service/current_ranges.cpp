/*
 * Describes the move between two current ranges: what to switch, and which relay word must still
 * be reported before switching.
 */
#include "service/current_ranges.h"

namespace vez {

StepAction rangeChange(std::size_t range) {
    StepAction a;
    a.meterRange = kCurrentRanges[range].meterRange;
    if (range == 0) {
        a.meter = kMeter10A;
        a.polarity = 0;
        a.supplyOff = true;
    } else if (relayMeterBit(range) != relayMeterBit(range - 1)) {
        // True for index 2 only, 500 mA to 100 mA.
        a.meter = kMeter200mA;
    }
    return a;
}

int relayBefore(std::size_t range) {
    // The voltage part ends on the negative terminal.
    return range == 0 ? kRelayMeterV + kRelayNegative : relayMeterBit(range - 1);
}

}  // namespace vez
