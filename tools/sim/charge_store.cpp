/*
 * Picks the store for a chemistry; the three makers are declared here, not in the header, which
 * offers callers only makeChargeStore.
 */
#include "sim/charge_store.h"

namespace vez::sim {

std::unique_ptr<ChargeStore> makeLiIonStore(double capacityAh, double soc);
std::unique_ptr<ChargeStore> makeNiMHStore(double capacityAh, double soc);
std::unique_ptr<ChargeStore> makeSupercapStore(double capacityAh, double soc);

std::unique_ptr<ChargeStore> makeChargeStore(Chemistry chemistry, double capacityAh, double soc) {
    switch (chemistry) {
        case Chemistry::NiMH:
            return makeNiMHStore(capacityAh, soc);
        case Chemistry::Supercap:
            return makeSupercapStore(capacityAh, soc);
        // Also takes LiIon, so every path returns a store.
        default:
            return makeLiIonStore(capacityAh, soc);
    }
}

}  // namespace vez::sim
