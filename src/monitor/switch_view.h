#pragma once
// What the switch group shows: the thirteen relay indicator panels lit from the relay
// word the switch last reported, and its counter; all dark and "?" while it is lost.

#include <array>
#include <string>

#include "core/station.h"

namespace vez {

// PanelDIZECh1..8, PanelKMTRMV, PanelKMTRMI200MA, PanelKMTRMI10A, PanelKMTRURP,
// PanelKMTRURN: bits 0..12 of the relay word.
inline constexpr int kRelayPanels = 13;

struct SwitchView {
    std::array<bool, kRelayPanels> lit{};
    std::string counter;  // LabelDIZETm
};

SwitchView switchView(const Station& station);

// The workstation's own address as the two connection groups show it.
std::string analyzerPcAddressText(const std::string& address);  // LabelZEV_PC_IP
std::string switchPcAddressText(const std::string& address);    // LabelDIZE_PC_IP

}  // namespace vez
