// The NiMH cell's charge and its heat. Near full, part of the charge current makes oxygen
// at the positive electrode instead of charge; the oxygen recombines at the negative and
// all of that current's power becomes heat. The warming cell's voltage falls (its open-
// circuit voltage and, more, its resistances): at a fast charge the heat comes faster than
// the cell sheds it and the voltage peaks and falls, the -dU that chargers detect; at a slow
// one the cell keeps up and the voltage only flattens.

#include <algorithm>
#include <cmath>

#include "sim/charge_store.h"

namespace vez::sim {

namespace {

constexpr double kHoursPerMonth = 30 * 24;
constexpr double kBelowEmpty = 0.05;

const UniformCurve& openCircuit() {
    // Beyond empty the voltage falls steeply; a full cell takes no more charge.
    static const UniformCurve curve(kNiMHCell.openCircuit, 5.0, 0.5);
    return curve;
}

class NiMHStore : public ChargeStore {
public:
    NiMHStore(double capacityAh, double soc)
        : nominalAh_(capacityAh),
          capacityAh_(capacityAh),
          chargeAh_(soc * capacityAh),
          selfDischargeAmps_(kNiMHCell.common.selfDischargePerMonth * capacityAh / kHoursPerMonth) {}

    double emf() const override {
        return openCircuit()(soc()) + kNiMHCell.voltsPerKelvin * warmingKelvin_;
    }
    double soc() const override { return chargeAh_ / capacityAh_; }
    double capacityAh() const override { return capacityAh_; }

    void pass(double amps, double seconds, double jouleWatts) override {
        const double stored = amps > 0 ? amps * acceptance() : amps;
        const double leak = selfDischargeAmps_ * std::max(0.0, soc());
        const double heat = jouleWatts + (amps - stored) * emf();
        chargeAh_ = std::clamp(chargeAh_ + (stored - leak) * seconds / 3600,
                               -kBelowEmpty * capacityAh_, capacityAh_);
        const double tau = kNiMHCell.heatCapacity * kNiMHCell.thermalOhms;
        const double keep = std::exp(-seconds / tau);
        warmingKelvin_ = warmingKelvin_ * keep + heat * kNiMHCell.thermalOhms * (1 - keep);
    }

    double resistanceFactor() const override {
        return std::exp(-warmingKelvin_ / kNiMHCell.resistanceKelvin);
    }

    void degrade(const Degradation& total) override {
        const double capacity = nominalAh_ * (1 - total.total());
        chargeAh_ *= capacity / capacityAh_;
        capacityAh_ = capacity;
    }

private:
    // The part of a charge current that is stored: all of it until acceptanceFrom, then less
    // and less, none when full.
    double acceptance() const {
        const double from = kNiMHCell.acceptanceFrom;
        const double over = std::clamp((soc() - from) / (1 - from), 0.0, 1.0);
        return 1 - over * over;
    }

    double nominalAh_;
    double capacityAh_;
    double chargeAh_;
    double selfDischargeAmps_;  // when full
    double warmingKelvin_ = 0;  // above the surroundings
};

}  // namespace

std::unique_ptr<ChargeStore> makeNiMHStore(double capacityAh, double soc) {
    return std::make_unique<NiMHStore>(capacityAh, soc);
}

}  // namespace vez::sim
