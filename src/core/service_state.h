#pragma once
// The serial instruments of calibration and verification, and the service run's state.
// Plain records; the dialogues are in service/.

#include <array>
#include <cstdint>
#include <string>

namespace vez {

// One instrument's serial port; its number comes from the "COM n" list.
enum class PortState { Closed, Open, Failed };

inline constexpr int kMeterRanges = 11;

// The DM3068 reference multimeter.
struct ReferenceMeter {
    PortState port = PortState::Closed;
    double reading = 0.0;  // V or A, as the instrument answers
    std::string unitText = " V";
    bool replyPending = false;
    std::array<bool, kMeterRanges> pendingRanges{};
    std::string display = "?";  // LabelMesDM3068
};

inline constexpr int kSupplyVoltages = 7;

// The M8812 programmable supply; it is only written to.
struct SupplyControl {
    PortState port = PortState::Closed;
    std::array<bool, kSupplyVoltages> pendingVoltage{};
    bool pendingOutputOn = false;
    bool pendingOutputOff = false;
};

// A calibration or verification run and the service controls.
struct ServiceRun {
    bool serviceUnlocked = false;  // set once the access code was entered; never cleared
};

}  // namespace vez
