#pragma once
// The analyzer models by their device type code, as far as the channels go. Panels,
// channel selectors, result-view choices and the selection fall-backs all follow it.

#include <cstdint>
#include <optional>
#include <string_view>

namespace vez {

// Channels of a model the workstation knows (19, 20, 21); nullopt for any other code.
std::optional<int> knownModelChannels(std::uint8_t deviceType);

// Channels offered for a device type code: none before a status frame has named the
// model (code 0), and only channel 1 for a code of a model we do not know.
int modelChannels(std::uint8_t deviceType);

// Whether channel `channel` (0..7) is offered: channel 1 always, the others while the
// model has them.
bool channelOffered(int channel, std::uint8_t deviceType);

// "DEV-01", "VUR-02" or "DUR-08"; empty for a code of a model we do not know.
std::string_view modelName(std::uint8_t deviceType);

}  // namespace vez
