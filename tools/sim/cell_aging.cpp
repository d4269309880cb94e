#include "sim/cell_aging.h"

#include <algorithm>
#include <random>

namespace vez::sim {

AgingClock::AgingClock(const AgingTable& table, double nominalAh, double rate, double kneeCycles)
    : table_(table),
      perAh_(1 / nominalAh),
      rate_(rate),
      // A full cycle moves the capacity out and back in.
      cyclesPerAmpSecond_(rate / (3600 * 2 * nominalAh)),
      kneeCycles_(kneeCycles) {}

void AgingClock::settle(double soc) {
    // Calendar aging speeds up with the state of charge: halfChargeStress at half, 1 when full.
    const double stress = std::pow(table_.halfChargeStress, 2 * (1 - std::clamp(soc, 0.0, 1.0)));
    stressedDays_ += pendingSeconds_ / 86400 * stress * rate_;
    seconds_ += pendingSeconds_;
    pendingSeconds_ = 0;
}

Degradation AgingClock::degradation() const {
    Degradation d;
    d.cycling = table_.cycleLoss * std::pow(stressedCycles_ / table_.referenceCycles, table_.cycleExponent);
    d.calendar = table_.calendarLoss * std::sqrt(stressedDays_ / 365);
    if (kneeCycles_ > 0 && stressedCycles_ > kneeCycles_) {
        const double past = (stressedCycles_ - kneeCycles_) / kneeCycles_;
        d.knee = table_.kneeLoss * past * past;
    }
    return d;
}

CellSpread drawSpread(const SpreadTable& table, std::uint32_t seed) {
    // A generator of its own, so that the spread leaves the measurement noise's sequence alone.
    std::mt19937 random(seed ^ 0x5EEDu);
    std::normal_distribution<double> normal(0.0, 1.0);
    // Cells far outside three deviations do not leave the factory.
    const auto factor = [&](double deviation) {
        return 1 + deviation * std::clamp(normal(random), -3.0, 3.0);
    };
    CellSpread s;
    s.capacity = factor(table.capacity);
    s.resistance = factor(table.resistance);
    s.aging = factor(table.aging);
    return s;
}

}  // namespace vez::sim
