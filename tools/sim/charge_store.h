#pragma once
// What holds a cell's charge and sets its open-circuit voltage, one kind per chemistry:
// the electrodes of a Li-ion cell, the electrodes and the heat of a NiMH cell, the
// capacitance of a supercapacitor. The cell puts its equivalent circuit in front of it.

#include <memory>

#include "sim/cell_aging.h"
#include "sim/cell_tables.h"

namespace vez::sim {

class ChargeStore {
public:
    virtual ~ChargeStore() = default;

    // The open-circuit voltage now.
    virtual double emf() const = 0;
    // 0 at the empty end, 1 at the full end.
    virtual double soc() const = 0;
    // The charge between the ends now, Ah.
    virtual double capacityAh() const = 0;
    // `amps` (positive: charge) for `seconds`, with `jouleWatts` of heat in the circuit's
    // resistances; the store's own self-discharge meanwhile.
    virtual void pass(double amps, double seconds, double jouleWatts) = 0;
    // A factor on every resistance from the store's state beyond its charge (temperature).
    virtual double resistanceFactor() const { return 1; }
    // Brings the store to the fade `total` since new.
    virtual void degrade(const Degradation& total) = 0;
};

// A new store of `capacityAh` at state of charge `soc`.
std::unique_ptr<ChargeStore> makeChargeStore(Chemistry chemistry, double capacityAh, double soc);

}  // namespace vez::sim
