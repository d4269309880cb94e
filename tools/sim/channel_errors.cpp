#include "sim/channel_errors.h"

#include <random>

namespace vez::sim {
namespace {

struct Bounds {
    double min;
    double max;
};

class ErrorDraw {
public:
    explicit ErrorDraw(std::uint32_t seed) : random_(seed) {}

    // `scale` is the full scale the offset is relative to; `side` +1 or -1 is the sign of the
    // values it serves.
    Line line(Bounds gain, Bounds offset, double scale, double side) {
        const double sign = random_() & 1 ? 1.0 : -1.0;
        return {1 + sign * within(gain), sign * side * within(offset) * scale};
    }

private:
    // mt19937 output itself is the same on every platform; the standard distributions are not.
    double within(Bounds b) { return b.min + (b.max - b.min) * (random_() / 4294967296.0); }

    std::mt19937 random_;
};

constexpr Bounds kVoltageGain{2e-4, 5e-4};
constexpr Bounds kVoltageOffset{0.5e-3, 2e-3};  // V
constexpr Bounds kSensorGain{2e-4, 6e-4};
constexpr Bounds kSensorOffset{1e-4, 5e-4};
constexpr Bounds kSetterGain{3e-4, 1e-3};
constexpr Bounds kSetterOffset{2e-4, 8e-4};

}  // namespace

ChannelErrors drawChannelErrors(std::uint32_t seed, std::size_t channel) {
    ErrorDraw draw(seed * 1000 + static_cast<std::uint32_t>(channel));
    ChannelErrors e;
    e.voltageSensor = {draw.line(kVoltageGain, kVoltageOffset, 1, 1),
                       draw.line(kVoltageGain, kVoltageOffset, 1, -1)};
    for (int r = 0; r < kRangeCount; ++r) {
        const auto i = static_cast<std::size_t>(r);
        e.currentSensor[i] = draw.line(kSensorGain, kSensorOffset, fullScaleAmps(r), 1);
        e.currentSetter[i] = draw.line(kSetterGain, kSetterOffset, fullScaleAmps(r), 1);
    }
    return e;
}

}  // namespace vez::sim
