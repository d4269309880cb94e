#pragma once
// The vocabulary the calibration and verification steps are written in: requesting an
// analyzer mode, progress, the switch selections and stopping the channel under service.

#include "core/station.h"

namespace vez {

inline constexpr int kServiceStepLimit = 60;  // seconds without progress

// The switch's relay word for the meter inputs and polarities.
inline constexpr int kRelayMeterV = 0x0100;
inline constexpr int kRelayMeter200mA = 0x0200;
inline constexpr int kRelayMeter10A = 0x0400;
inline constexpr int kRelayPositive = 0x0800;
inline constexpr int kRelayNegative = 0x1000;

// The meter's V input with either polarity, as the voltage parts route the supply.
inline constexpr int kPositiveRelay = kRelayMeterV + kRelayPositive;
inline constexpr int kNegativeRelay = kRelayMeterV + kRelayNegative;

// The switch selection's meter and polarity choices; 0 is "Нет".
inline constexpr int kMeterV = 1;
inline constexpr int kMeter200mA = 2;
inline constexpr int kMeter10A = 3;
inline constexpr int kPositive = 1;
inline constexpr int kNegative = 2;

// The poll loop sends the mode's calibration packet until the channel reports it.
void requestMode(Station& station, int code);
// The procedure moved on: the next step, and its time starts again.
void progress(ServiceRun& run);
void switchAllOff(Station& station);
// Routes the switch to the channel under service and notes its relay bit.
void selectServiceChannel(Station& station);
// Stop packets for the channel under service, if any.
void stopServiceChannel(Station& station);

}  // namespace vez
