/*
 * Small changes to the station's requests, switch selection and step counters; the functions only
 * set fields and do not wait for the instruments.
 */
#include "service/service_terms.h"

namespace vez {
namespace {

constexpr int kRepeats = 50;

}  // namespace

void requestMode(Station& station, int code) {
    station.requests.serviceCode = static_cast<std::uint8_t>(code);
    station.requests.serviceRepeats = kRepeats;
}

void progress(ServiceRun& run) {
    ++run.procedureStep;
    run.stepSeconds = 0;
}

void switchAllOff(Station& station) { station.switchSelection = {}; }

void selectServiceChannel(Station& station) {
    const int channel = station.requests.serviceChannel;
    station.switchSelection.channel = channel;
    // Channel 1 gives 0x0001 and channel 3 gives 0x0004; the channel must be at least 1, since 0
    // would make the shift count negative.
    station.serviceRun.channelBit = static_cast<std::uint16_t>(1u << (channel - 1));
}

void stopServiceChannel(Station& station) {
    const int channel = station.requests.serviceChannel;
    if (channel >= 1 && channel <= kChannels) {
        station.channels[static_cast<std::size_t>(channel - 1)].stopRepeats = kRepeats;
    }
}

}  // namespace vez
