// The supercapacitor's charge: a capacitance that grows with the voltage, and a leak through
// the separator. Charge that creeps into the depth of the pores after a fast charge (the
// leakage current that decays over hours, the voltage that sags at rest) is the cell's slow
// RC pair; this is the capacitance that all of it fills once relaxed.

#include <algorithm>
#include <cmath>

#include "sim/charge_store.h"

namespace vez::sim {

namespace {

class SupercapStore : public ChargeStore {
public:
    SupercapStore(double capacityAh, double soc)
        : nominalFarads_(capacityAh * 3600 / kSupercapCell.ratedVolts),
          farads_(nominalFarads_ * kSupercapCell.relaxedCapacitance),
          leakOhms_(kSupercapCell.ratedVolts / (kSupercapCell.leakAmpsPerFarad * nominalFarads_)) {
        const double v = soc * kSupercapCell.ratedVolts;
        coulombs_ = farads_ * (bend() * v + kSupercapCell.voltsCoefficient * v * v / 2);
        volts_ = v;
    }

    double emf() const override { return volts_; }
    double soc() const override { return volts_ / kSupercapCell.ratedVolts; }
    // As the nominal capacitance counts it: what a discharge of tens of seconds sees.
    double capacityAh() const override {
        return farads_ / kSupercapCell.relaxedCapacitance * kSupercapCell.ratedVolts / 3600;
    }

    void pass(double amps, double seconds, double) override {
        coulombs_ += (amps - volts_ / leakOhms_) * seconds;
        findVolts();
    }

    void degrade(const Degradation& total) override {
        const double farads = nominalFarads_ * kSupercapCell.relaxedCapacitance * (1 - total.total());
        coulombs_ *= farads / farads_;
        farads_ = farads;
        findVolts();
    }

private:
    // The capacitance is farads_ * (1 + k (v - vmid)) = farads_ * (bend + k v).
    static double bend() {
        return 1 - kSupercapCell.voltsCoefficient * kSupercapCell.ratedVolts / 2;
    }
    // q = farads_ (bend v + k v^2 / 2), solved for v in the form that keeps k = 0 exact.
    void findVolts() {
        const double k = kSupercapCell.voltsCoefficient, c = coulombs_ / farads_;
        const double root = std::sqrt(std::max(0.0, bend() * bend() + 2 * k * c));
        volts_ = 2 * c / (bend() + root);
    }

    double nominalFarads_;
    double farads_;  // relaxed, at mid-voltage
    double leakOhms_;
    double coulombs_ = 0;
    double volts_ = 0;
};

}  // namespace

std::unique_ptr<ChargeStore> makeSupercapStore(double capacityAh, double soc) {
    return std::make_unique<SupercapStore>(capacityAh, soc);
}

}  // namespace vez::sim
