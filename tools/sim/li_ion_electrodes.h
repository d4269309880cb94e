#pragma once
// A Li-ion cell as its two electrodes. The open-circuit voltage is the cathode's potential
// less the graphite's, each read at its own lithium content; the cell holds an amount of
// graphite, of cathode and of cyclable lithium. Aging takes from those amounts: lost
// lithium slides the electrodes against each other, lost graphite shortens its plateaus.
// The capacity between the voltage window's ends follows, and the dQ/dV peaks (the graphite
// staging plateaus seen through the cathode) move and shrink as a real cell's do.

#include "sim/cell_tables.h"
#include "sim/uniform_curve.h"

namespace vez::sim {

class LiIonElectrodes {
public:
    // A new cell of exactly `capacityAh` between the table's empty and full voltages.
    explicit LiIonElectrodes(double capacityAh);

    // The open-circuit voltage with `lithiumAh` in the graphite.
    double emf(double lithiumAh) const {
        return cathode()((lithium_ - lithiumAh) / positive_) - graphite()(lithiumAh / negative_);
    }
    // The graphite's lithium at the window's ends.
    double emptyAh() const { return emptyAh_; }
    double fullAh() const { return fullAh_; }

    // Takes away cyclable lithium and graphite and cathode capacity, Ah. Lithium goes from
    // the graphite, where the side reactions take it; the material lost is delithiated.
    void lose(double lithiumAh, double negativeAh, double positiveAh);

private:
    static const UniformCurve& graphite();
    static const UniformCurve& cathode();
    double solve(double volts, double guess) const;
    void findWindow();

    double negative_, positive_, lithium_;
    double emptyAh_ = 0, fullAh_ = 0;
};

}  // namespace vez::sim
