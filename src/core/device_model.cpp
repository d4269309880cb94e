/*
 * Maps device type codes to channel counts and names; the tables in knownModelChannels and
 * modelName must cover the same codes.
 */
#include "core/device_model.h"

namespace vez {

std::optional<int> knownModelChannels(std::uint8_t deviceType) {
    switch (deviceType) {
        case 19: return 1;
        case 20: return 2;
        case 21: return 8;
        default: return std::nullopt;
    }
}

int modelChannels(std::uint8_t deviceType) {
    return deviceType == 0 ? 0 : knownModelChannels(deviceType).value_or(1);
}

bool channelOffered(int channel, std::uint8_t deviceType) {
    // Channels count from 0: code 20 offers 0 and 1, while code 0 still offers channel 0.
    return channel == 0 || channel < modelChannels(deviceType);
}

std::string_view modelName(std::uint8_t deviceType) {
    switch (deviceType) {
        case 19: return "DEV-01";
        case 20: return "VUR-02";
        case 21: return "DUR-08";
        default: return {};
    }
}

}  // namespace vez
