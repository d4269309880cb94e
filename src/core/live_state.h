#pragma once
// The live picture of the analyzer, its channels, the controllable switch and
// the requests waiting for the poll loop. Plain values: everything runs on one thread.

#include <array>
#include <cstdint>
#include <string>

namespace vez {

inline constexpr int kChannels = 8;
// Marks an optional program value that is not set; encoded as 0xFFFF on the wire.
inline constexpr double notSet = -222.0;

struct DeviceState {
    std::uint8_t deviceType = 0;
    std::uint8_t channelCount = 0;
    bool linkUp = false;
    std::uint64_t clockTicks = 0;
    std::uint64_t previousClockTicks = 0;  // 0 = no reference for the next period
    double lastPeriod = 0.0;               // s
    std::array<double, 32> periodRing{};
    std::uint8_t periodIndex = 0;
    double meanPeriod = 0.0;  // s
    bool memoryHalfFull = false;
    bool memoryOverflow = false;
    bool memoryBufferOverflow = false;
    bool memoryFault = false;
    bool optionFlag = true;
    std::uint8_t masterMask = 0;  // bit 7 = channel 1; 1 = master
    std::uint16_t linkQualityA = 0;
    std::uint16_t linkQualityB = 0;
    std::uint32_t recordsWaiting = 0;
    std::uint32_t recordsWaitingPeak = 0;
    double operatingHours = 0.0;
    // Both links count as timed out until their first frame arrives.
    std::uint8_t linkTestTicks = 25;
    int connectAttempts = 0;
    std::uint16_t ackFrameNumber = 0;
    std::uint16_t decodingFrameNumber = 0;
};

struct ChannelState {
    std::uint8_t mode = 0;  // 1 = idle
    std::uint32_t cycle = 0;
    std::uint8_t stepIndex = 0;  // 0-based
    double voltage = 0.0;        // V
    std::uint8_t rangeCode = 0;
    double current = 0.0;  // A
    double esr = 0.0;      // ohm
    int stopRepeats = 0;
    bool holdFinalise = false;
    bool hasRun = false;
    std::string endText{};
};

inline constexpr std::uint8_t kModeIdle = 1;

struct LinkRequests {
    int programRepeats = 0;
    std::uint8_t programFlags = 0;
    std::uint8_t dataPeriodCode = 0;
    std::uint8_t schemeMask = 255;  // bit 7 = channel 1; cleared = slave
    double voltageMin = 0.0;
    double voltageMax = 0.0;
    double chargeCurrentMax = 0.0;
    double dischargeCurrentMax = 0.0;
    double voltageStep = 0.0;
    std::array<int, kChannels> cycles{};
    std::uint8_t serviceChannel = 0;  // channel NUMBER 1..8; 0 = none
    std::uint8_t serviceCode = 80;
    std::uint16_t serviceValue = 0;
    int serviceRepeats = 0;
    bool serviceOneShot = false;
};

struct SwitchState {
    bool switchLinkUp = false;
    std::uint8_t switchTestTicks = 25;
    int switchConnectAttempts = 0;
    std::uint16_t relayStateReported = 0;
    std::uint16_t relayStateWanted = 0;
    std::uint16_t counter = 0;  // the switch's own counter of its last valid report
};

// The switch radio groups: which channel, meter input and polarity are wanted.
// 0 is "Нет" in each group.
struct SwitchSelection {
    int channel = 0;   // 1..8
    int meter = 0;     // 1 "V", 2 "200мА", 3 "10А"
    int polarity = 0;  // 1 "ПП", 2 "ОП"
};

// The analyzer connection as the operator set it up (address field, automatic
// connection box) and the reconnection timer that the link test enables.
struct AnalyzerConnection {
    std::string address = "127.0.0.1";  // text of Edit_ZEV_IP
    std::uint16_t port = 5003;               // the analyzer's port; changed only by tests
    bool autoConnect = true;                 // CheckBoxZEVAutoConnect
    bool reconnectTimerEnabled = false;      // ZEVCnctTmr
};

struct SwitchConnection {
    std::string address = "127.0.0.2";  // text of Edit_DIZE_IP
    std::uint16_t port = 5003;            // the switch's port; changed only by tests
    bool autoConnect = false;             // CheckBoxDIZEAutoConnect: not stored, starts off
    bool reconnectTimerEnabled = false;   // DIZECnctTmr
};

}  // namespace vez
