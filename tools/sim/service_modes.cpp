#include "sim/service_modes.h"

#include <array>

#include "sim/units.h"

namespace vez::sim {
namespace {

// Preparation and sensor mode of each level and side: +H, +L, -H, -L.
constexpr std::uint8_t kFirstVoltageCalibration = 80;
// Per range: preparation, sensor and setter at level H, the same at level L.
constexpr std::uint8_t kFirstCurrentCalibration = 88;
constexpr std::uint8_t kLastCalibration = 135;
// Per range: a preparation at 0 A, then three points.
constexpr std::uint8_t kFirstCurrentVerification = 152;
constexpr std::uint8_t kLastVerification = 183;
constexpr int kCodesPerRange = 6;
constexpr int kPointsPerRange = 3;
// Level L is well below the upper end of the workstation's window for it on every range.
constexpr double kLowLevelShare = 1.0 / 20;

constexpr std::array<std::array<double, kPointsPerRange>, kRangeCount> kVerificationAmps = {{
    {2.5, 1.2, 0.6},
    {0.5, 0.25, 0.12},
    {0.1, 0.05, 0.025},
    {0.02, 0.012, 0.006},
    {0.005, 0.0025, 0.0012},
    {0.001, 0.0005, 0.00025},
    {0.0002, 0.00012, 0.00006},
    {0.00005, 0.000025, 0.00001},
}};

ServiceMode voltageCalibration(int index) {
    ServiceMode m;
    m.adjusts = index % 2 ? Adjusts::Sensor : Adjusts::Nothing;
    m.level = (index / 2) % 2 ? Level::Low : Level::High;
    m.negative = index >= 4;
    return m;
}

ServiceMode currentCalibration(int index) {
    const int range = index / kCodesPerRange;
    const int step = index % kCodesPerRange;
    const Level level = step < kCodesPerRange / 2 ? Level::High : Level::Low;
    constexpr std::array kAdjusts = {Adjusts::Nothing, Adjusts::Sensor, Adjusts::Setter};
    return {.adjusts = kAdjusts[static_cast<std::size_t>(step % 3)],
            .level = level,
            .range = range,
            .amps = fullScaleAmps(range) * (level == Level::High ? 1 : kLowLevelShare)};
}

ServiceMode currentVerification(int index) {
    const int range = index / (kPointsPerRange + 1);
    const int point = index % (kPointsPerRange + 1);
    const auto& amps = kVerificationAmps[static_cast<std::size_t>(range)];
    return {.range = range, .amps = point ? amps[static_cast<std::size_t>(point - 1)] : 0};
}

}  // namespace

ServiceMode serviceMode(std::uint8_t code) {
    if (code >= kFirstVoltageCalibration && code < kFirstCurrentCalibration) {
        return voltageCalibration(code - kFirstVoltageCalibration);
    }
    if (code >= kFirstCurrentCalibration && code <= kLastCalibration) {
        return currentCalibration(code - kFirstCurrentCalibration);
    }
    if (code >= kFirstCurrentVerification && code <= kLastVerification) {
        return currentVerification(code - kFirstCurrentVerification);
    }
    return {};
}

}  // namespace vez::sim
