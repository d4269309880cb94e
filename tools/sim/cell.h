#pragma once
// The object on a channel: a store of charge that sets the open-circuit voltage (see
// charge_store.h), behind a series resistance and two RC pairs whose values follow the
// state of charge; the cell ages with use and with time. Currents are positive into the
// cell (charge).

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <random>
#include <string_view>

#include "sim/cell_aging.h"
#include "sim/cell_tables.h"
#include "sim/charge_store.h"

namespace vez::sim {

std::optional<Chemistry> chemistryFromName(std::string_view name);

struct CellParameters {
    Chemistry chemistry = Chemistry::LiIon;
    double capacityAh = kLiIonCell.common.capacityAh;
    // R0 of a new cell at half charge and 25 °C.
    double seriesOhms = kLiIonCell.common.circuit.seriesOhms;
    double noiseVolts = 0.0002;  // standard deviation of a voltage measurement
    double initialSoc = 0.5;
    double ageFactor = 1;   // multiplies the rate of aging
    double agedCycles = 0;  // equivalent full cycles behind the cell at the start
    double kneeCycles = 0;  // where fade accelerates, in equivalent full cycles; 0: never
};

// The chemistry's own cell from its table.
CellParameters defaultCell(Chemistry chemistry);
// A cell of the chemistry's design with `capacityAh`: its resistances scale inversely.
CellParameters defaultCell(Chemistry chemistry, double capacityAh);

class Cell {
public:
    // `seed` draws the cell's own spread and its measurement noise.
    Cell(const CellParameters& parameters, std::uint32_t seed);

    double soc() const { return store_->soc(); }
    double openCircuitVoltage() const { return store_->emf(); }
    // The terminal voltage while `amps` flow, without measurement noise.
    double voltage(double amps) const { return internal_ + amps * seriesOhms_; }
    // The current that holds the terminal at `volts`, that draws `watts`, or that flows
    // through a load of `ohms` (always a discharge).
    double currentForVoltage(double volts) const { return (volts - internal_) / seriesOhms_; }
    double currentForPower(double watts) const;
    double currentForResistance(double ohms) const {
        return -internal_ / (ohms + seriesOhms_);
    }
    // The resistance a short interruption of the current shows.
    double pulseResistance(double seconds) const;

    void flow(double amps, double seconds);
    double noisy(double volts) { return volts + noise_(random_); }

    const CellParameters& parameters() const { return p_; }

    // How far the cell has aged.
    double capacityAh() const { return store_->capacityAh(); }
    // R0 at half charge and 25 °C, as aging has left it.
    double agedSeriesOhms() const { return baseOhms_[0] * agingOhms_; }
    double equivalentCycles() const { return aging_.equivalentCycles(); }
    double days() const { return aging_.days(); }
    Degradation degradation() const { return aging_.degradation(); }

private:
    Cell(const CellParameters& parameters, std::uint32_t seed, const CellSpread& spread);
    void step(double amps, double seconds);
    void age();
    void refresh();
    double slowOhms() const { return charging_ ? slowChargingOhms_ : slowDischargingOhms_; }

    CellParameters p_;
    const CommonTable& table_;
    std::unique_ptr<ChargeStore> store_;
    AgingClock aging_;
    // R0, the fast pair's and the slow pair's resistances, new, at half charge.
    std::array<double, 3> baseOhms_{};
    double agingOhms_ = 1;
    double fastVolts_ = 0, slowVolts_ = 0;
    // Kept from the last step: what voltage(), currentFor...() read at every sample.
    double internal_ = 0;  // open-circuit voltage and the pairs' voltages
    double seriesOhms_ = 0;
    double fastOhms_ = 0, slowChargingOhms_ = 0, slowDischargingOhms_ = 0;
    bool charging_ = false;  // the direction of the last current
    // The pairs' decay over the last step's length, which is nearly always the same.
    double decaySeconds_ = -1, fastDecay_ = 0, slowDecay_ = 0;
    std::mt19937 random_;
    std::normal_distribution<double> noise_;
};

}  // namespace vez::sim
