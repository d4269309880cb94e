#pragma once
// What each kind of cell is made of: one table per kind, every figure with where it comes
// from. The cells read nothing else; a figure that changes a cell's behaviour changes here.

#include <array>
#include <span>

#include "sim/uniform_curve.h"

namespace vez::sim {

enum class Chemistry { LiIon, NiMH, Supercap };

// The equivalent circuit of a new cell at 25 °C and half charge: the series resistance R0,
// then two RC pairs, a fast one (charge transfer, double layer) and a slow one (diffusion in
// the electrodes; for a capacitor, charge creeping into the depth of its pores).
struct CircuitTable {
    double seriesOhms;
    double fastOhms;
    double fastSeconds;
    double slowOhms;
    double slowSeconds;
};

// How R0 and the two pairs' resistances change with the state of charge: factors on the
// circuit's values at the states of charge given. The slow pair's depends on the current's
// direction too: diffusion holds a cell back most where it pushes the particles' surfaces
// towards a steep end of their potential, a charge near full and a discharge near empty.
struct ResistanceAtSoc {
    double soc;
    double series;
    double fast;
    double slowCharging;
    double slowDischarging;
};

// Capacity fade with use and with time, as fractions of the capacity when new; resistances
// grow with it. Cycling fade grows as (equivalent full cycles)^exponent, calendar fade with
// the square root of time; an optional knee adds fade that grows with the square of the
// cycles past it.
struct AgingTable {
    double cycleLoss;          // after referenceCycles equivalent full cycles at 1C
    double referenceCycles;
    double cycleExponent;
    double calendarLoss;       // after a year kept full
    double halfChargeStress;   // calendar aging at half charge, relative to full
    double rateStress;         // extra cycling stress per C of current above 1C (less below)
    double resistancePerLoss;  // relative growth of every resistance per unit of fade
    double kneeLoss;           // the knee's own fade when the cycles have reached twice the knee
};

// Manufacturing spread: relative standard deviations from cell to cell.
struct SpreadTable {
    double capacity;
    double resistance;
    double aging;
};

// What every kind of cell has.
struct CommonTable {
    double capacityAh;
    CircuitTable circuit;
    std::span<const ResistanceAtSoc> resistanceAtSoc;
    double selfDischargePerMonth;  // of the capacity, when full, at 25 °C
    AgingTable aging;
    SpreadTable spread;
};

// One staging transition of graphite: its potential falls by `volts` around lithium
// content `centre` (fraction of the electrode's capacity), over a width of about `width`.
struct StagingStep {
    double volts;
    double centre;
    double width;
};

struct LiIonTable {
    CommonTable common;
    double emptyVolts;  // the open-circuit voltages the capacity is counted between
    double fullVolts;
    // Electrode balance of a new cell, per unit of its capacity: the graphite's and the
    // cathode's capacities, and the lithium content of each at the empty end.
    double negativeCapacity;
    double positiveCapacity;
    double negativeLithiumEmpty;
    double positiveLithiumEmpty;
    // Graphite potential (V vs Li): the stage 1 plateau, the staging steps above it, the
    // dilute region at low content, a curvature of the plateaus and the drop when full.
    double graphiteStage1Volts;
    std::array<StagingStep, 2> graphiteSteps;
    double graphiteDiluteVolts;
    double graphiteDiluteWidth;
    double graphitePlateauCurvature;
    double graphiteFullDrop;
    double graphiteFullWidth;
    // Cathode (NMC) potential against its lithium content.
    std::span<const UniformCurve::Point> cathode;
    // How cycling fade divides between lost lithium and lost graphite and cathode material.
    double lithiumShare;
    double negativeShare;
    double positiveShare;
};

struct NiMHTable {
    CommonTable common;
    std::span<const UniformCurve::Point> openCircuit;  // volts against state of charge
    double acceptanceFrom;    // above this state of charge part of the charge makes oxygen
    double heatCapacity;      // J/K
    double thermalOhms;       // K/W to the surroundings
    double voltsPerKelvin;    // open-circuit voltage
    double resistanceKelvin;  // resistances fall by e for this many kelvin of warming
};

struct SupercapTable {
    CommonTable common;
    double ratedVolts;
    double voltsCoefficient;     // relative change of capacitance per volt, about mid-voltage
    double relaxedCapacitance;   // the capacitance a slow discharge sees, per nominal farad
    double leakAmpsPerFarad;     // through the separator at rated voltage, long after a charge
};

extern const LiIonTable kLiIonCell;
extern const NiMHTable kNiMHCell;
extern const SupercapTable kSupercapCell;

const CommonTable& commonTable(Chemistry chemistry);

}  // namespace vez::sim
