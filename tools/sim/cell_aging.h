#pragma once
// How a cell ages: its use counted as equivalent full cycles and days, each weighted by the
// stress it put on the cell, turned into fade by the chemistry's aging table; and how one
// cell differs from the next off the same line.

#include <cmath>
#include <cstdint>

#include "sim/cell_tables.h"

namespace vez::sim {

// Fade as fractions of the capacity when new, by its cause.
struct Degradation {
    double cycling = 0;
    double calendar = 0;
    double knee = 0;
    double total() const { return cycling + calendar + knee; }
};

class AgingClock {
public:
    // `rate` multiplies every aging (the cell's own spread and the simulation's age factor);
    // `kneeCycles` 0: no knee.
    AgingClock(const AgingTable& table, double nominalAh, double rate, double kneeCycles);

    // `amps` for `seconds`; true once a minute of cell time is pending, for settle().
    bool run(double amps, double seconds) {
        const double a = std::abs(amps);
        const double stress = std::max(kLeastRateStress, 1 + table_.rateStress * (a * perAh_ - 1));
        throughputAh_ += a * seconds / 3600;
        stressedCycles_ += a * seconds * stress * cyclesPerAmpSecond_;
        pendingSeconds_ += seconds;
        return pendingSeconds_ >= kSettleSeconds;
    }
    // Counts the pending time as spent at state of charge `soc`.
    void settle(double soc);
    // Use before the simulation began, in cycles at 1C and 25 °C as this cell takes them.
    void addStressedCycles(double cycles) { stressedCycles_ += cycles; }

    Degradation degradation() const;
    double equivalentCycles() const { return throughputAh_ * perAh_ / 2; }
    double days() const { return seconds_ / 86400; }

private:
    static constexpr double kSettleSeconds = 60;
    static constexpr double kLeastRateStress = 0.5;

    const AgingTable& table_;
    double perAh_;
    double rate_;
    double cyclesPerAmpSecond_;
    double kneeCycles_;
    double throughputAh_ = 0;
    double stressedCycles_ = 0;
    double stressedDays_ = 0;
    double seconds_ = 0;
    double pendingSeconds_ = 0;
};

// One cell's own factors on the chemistry's capacity, resistances and aging rate.
struct CellSpread {
    double capacity = 1;
    double resistance = 1;
    double aging = 1;
};

// Drawn from `seed`, the same for the same seed.
CellSpread drawSpread(const SpreadTable& table, std::uint32_t seed);

}  // namespace vez::sim
