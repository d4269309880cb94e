// The Li-ion cell's charge: lithium in the graphite, between the electrodes' window.

#include <algorithm>

#include "sim/charge_store.h"
#include "sim/li_ion_electrodes.h"

namespace vez::sim {

namespace {

constexpr double kHoursPerMonth = 30 * 24;
// Past the window's ends the cell takes or gives this much more before it stops.
constexpr double kBeyondEnds = 0.05;

class LiIonStore : public ChargeStore {
public:
    LiIonStore(double capacityAh, double soc)
        : electrodes_(capacityAh),
          nominalAh_(capacityAh),
          selfDischargeAmps_(kLiIonCell.common.selfDischargePerMonth * capacityAh / kHoursPerMonth) {
        spanWindow();
        lithiumAh_ = electrodes_.emptyAh() + soc * capacityAh_;
    }

    double emf() const override { return electrodes_.emf(lithiumAh_); }
    double soc() const override { return (lithiumAh_ - electrodes_.emptyAh()) * perAh_; }
    double capacityAh() const override { return capacityAh_; }

    void pass(double amps, double seconds, double) override {
        // Self-discharge grows with the state of charge.
        const double leak = selfDischargeAmps_ * std::max(0.0, soc());
        lithiumAh_ = std::clamp(lithiumAh_ + (amps - leak) * seconds / 3600,
                                electrodes_.emptyAh() - kBeyondEnds * capacityAh_,
                                electrodes_.fullAh() + kBeyondEnds * capacityAh_);
    }

    void degrade(const Degradation& total) override {
        const LiIonTable& t = kLiIonCell;
        const double cycling = (total.cycling - applied_.cycling) * nominalAh_;
        // Calendar aging is the SEI's growth, the knee lithium plating: both take lithium.
        const double lithium = t.lithiumShare * cycling +
                               (total.calendar - applied_.calendar + total.knee - applied_.knee) *
                                   nominalAh_;
        lithiumAh_ -= lithium;
        electrodes_.lose(lithium, t.negativeShare * cycling, t.positiveShare * cycling);
        applied_ = total;
        spanWindow();
    }

private:
    void spanWindow() {
        capacityAh_ = electrodes_.fullAh() - electrodes_.emptyAh();
        perAh_ = 1 / capacityAh_;
    }

    LiIonElectrodes electrodes_;
    double nominalAh_;
    double selfDischargeAmps_;  // when full
    double lithiumAh_ = 0;
    double capacityAh_ = 0;
    double perAh_ = 0;
    Degradation applied_;
};

}  // namespace

std::unique_ptr<ChargeStore> makeLiIonStore(double capacityAh, double soc) {
    return std::make_unique<LiIonStore>(capacityAh, soc);
}

}  // namespace vez::sim
