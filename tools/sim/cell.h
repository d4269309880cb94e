#pragma once
// The object on a channel: a cell whose open-circuit voltage follows its state of charge,
// behind a series resistance and one RC pair. Currents are positive into the cell (charge).

#include <cstdint>
#include <optional>
#include <random>
#include <string_view>

namespace vez::sim {

enum class Chemistry { LiIon, NiMH, Supercap };

std::optional<Chemistry> chemistryFromName(std::string_view name);

struct CellParameters {
    Chemistry chemistry = Chemistry::LiIon;
    double capacityAh = 2.0;
    double seriesOhms = 0.05;
    double rcOhms = 0.03;
    double rcSeconds = 30.0;
    double noiseVolts = 0.0002;  // standard deviation of a voltage measurement
    double initialSoc = 0.5;
};

CellParameters defaultCell(Chemistry chemistry);

class Cell {
public:
    Cell(const CellParameters& parameters, std::uint32_t seed);

    double soc() const { return chargeAh_ / p_.capacityAh; }
    double openCircuitVoltage() const;
    // The terminal voltage while `amps` flow, without measurement noise.
    double voltage(double amps) const;
    // The current that holds the terminal at `volts`, that draws `watts`, or that flows
    // through a load of `ohms` (always a discharge).
    double currentForVoltage(double volts) const;
    double currentForPower(double watts) const;
    double currentForResistance(double ohms) const;
    // The resistance a short interruption of the current shows.
    double pulseResistance(double seconds) const;

    void flow(double amps, double seconds);
    double noisy(double volts);

    const CellParameters& parameters() const { return p_; }

private:
    double internalVoltage() const { return openCircuitVoltage() + rcVolts_; }

    CellParameters p_;
    double chargeAh_;
    double rcVolts_ = 0;
    std::mt19937 random_;
    std::normal_distribution<double> noise_;
};

}  // namespace vez::sim
