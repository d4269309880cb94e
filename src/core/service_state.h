#pragma once
// The serial instruments of calibration and verification, the service run's state and its
// report. Plain records; the dialogues and procedures are in service/.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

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

// Errors of verification, in percent of full scale: the point under way, and the run.
struct VerificationErrors {
    double pointErrorMax = 0, pointErrorSum = 0;
    double pointSetErrorMax = 0, pointSetErrorSum = 0;
    int pointSamples = 0;
    double pointErrorMean = 0, pointSetErrorMean = 0;
    double overallErrorMax = 0, overallSetErrorMax = 0;
    double meanErrorMax = 0, meanSetErrorMax = 0;
};

// A calibration or verification run and the choices of its controls.
struct ServiceRun {
    bool serviceUnlocked = false;  // set once the access code was entered; never cleared
    bool calibrationRunning = false;
    bool verificationRunning = false;
    bool autoCalibration = false;
    bool autoVerification = false;
    std::uint8_t procedureStep = 0;  // position in the channel's step sequence
    int stepSeconds = 0;             // since the last progress; stays at 60
    std::uint16_t channelBit = 0;    // switch bit of the channel under service
    VerificationErrors errors;

    bool calibrationChosen = false;  // RadioB_Cl, else RadioB_Vrf
    bool automaticChosen = false;    // RadioB_ClVrfAuto, else RadioB_ClVrfHnd
    bool coarseSetters = false;      // CheckB_PreCl

    bool open() const { return calibrationRunning || verificationRunning; }
};

// The lines of Memo_ClRprt; emptied by every start.
struct ServiceReport {
    std::vector<std::string> lines;
};

}  // namespace vez
