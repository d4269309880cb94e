/*
 * Builds the switch display from the live state; without a link it returns early with a question
 * mark as counter, so relays reported before the loss are not shown.
 */
#include "monitor/switch_view.h"

namespace vez {

SwitchView switchView(const Station& station) {
    SwitchView v;
    const SwitchState& s = station.switchState;
    if (!s.switchLinkUp) {
        v.counter.assign(1, '?');  // "= \"?\"" trips a false -Wrestrict in GCC 12
        return v;
    }
    // Lamp n mirrors bit n of the word the switch reported, not of the wanted one.
    for (int bit = 0; bit < kRelayPanels; ++bit)
        v.lit[static_cast<std::size_t>(bit)] = (s.relayStateReported >> bit & 1) != 0;
    v.counter = std::to_string(s.counter);
    return v;
}

std::string analyzerPcAddressText(const std::string& address) {
    return "IP ПК:            " + address;
}

std::string switchPcAddressText(const std::string& address) { return "ПК:  " + address; }

}  // namespace vez
