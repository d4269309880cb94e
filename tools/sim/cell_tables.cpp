#include "sim/cell_tables.h"

namespace vez::sim {

namespace {

// Li-ion: an 18650 NMC/graphite cell of 2.5 Ah, the cell examples/li-ion-cc-cv-cycle.prg is
// written for.
//
// Resistances rise steeply towards empty, where solid diffusion in the nearly full cathode
// limits the cell (the slow pair), and somewhat towards full. Ranges of R0 25-40 mOhm, of
// the pairs' time constants of seconds and of tens of minutes, and of their rise at low
// charge: X. Hu, S. Li, H. Peng, "A comparative study of equivalent circuit models for Li-ion
// batteries", J. Power Sources 198 (2012) 359; M. Ecker et al., "Parameterization of a
// physico-chemical model of a lithium-ion battery I", J. Electrochem. Soc. 162 (2015) A1836.
constexpr std::array<ResistanceAtSoc, 12> kLiIonResistance = {{{0.00, 1.6, 4.0, 3.0, 50.0},
                                                               {0.05, 1.3, 2.2, 2.0, 25.0},
                                                               {0.10, 1.15, 1.6, 1.5, 10.0},
                                                               {0.20, 1.05, 1.2, 1.2, 3.0},
                                                               {0.30, 1.02, 1.05, 1.05, 1.5},
                                                               {0.40, 1.0, 1.0, 1.0, 1.1},
                                                               {0.50, 1.0, 1.0, 1.0, 1.0},
                                                               {0.70, 1.0, 1.0, 1.1, 1.0},
                                                               {0.80, 1.0, 1.05, 1.4, 1.05},
                                                               {0.90, 1.02, 1.1, 2.6, 1.1},
                                                               {0.95, 1.03, 1.15, 5.0, 1.15},
                                                               {1.00, 1.05, 1.2, 10.0, 1.2}}};

// NMC cathode potential (V vs Li) against its lithium content, the shape of the measured
// half-cell curves in Ecker et al. (2015), above.
constexpr std::array<UniformCurve::Point, 18> kNmcPotential = {{{0.30, 4.425},
                                                                 {0.35, 4.345},
                                                                 {0.40, 4.265},
                                                                 {0.45, 4.19},
                                                                 {0.50, 4.12},
                                                                 {0.55, 4.055},
                                                                 {0.60, 3.995},
                                                                 {0.65, 3.935},
                                                                 {0.70, 3.875},
                                                                 {0.75, 3.83},
                                                                 {0.80, 3.795},
                                                                 {0.85, 3.755},
                                                                 {0.90, 3.69},
                                                                 {0.93, 3.64},
                                                                 {0.96, 3.57},
                                                                 {0.98, 3.48},
                                                                 {0.99, 3.38},
                                                                 {1.00, 3.0}}};

// NiMH AA of 2000 mAh, the cell examples/nimh-minus-du-charge.prg is written for. Open-circuit
// voltage, self-discharge of 15-30 %/month, -dU of 5-20 mV at 1C and none to speak of below
// 0.3C, charge acceptance falling above 80 % charge, cycle life of 500-1000 cycles: D. Linden,
// T. Reddy, Handbook of Batteries, 4th ed. (2011), ch. 30 "Nickel-metal hydride batteries".
constexpr std::array<ResistanceAtSoc, 6> kNiMHResistance = {{{0.00, 1.5, 3.0, 1.5, 4.0},
                                                             {0.10, 1.1, 1.4, 1.1, 1.6},
                                                             {0.30, 1.0, 1.0, 1.0, 1.0},
                                                             {0.80, 1.0, 1.0, 1.0, 1.0},
                                                             {0.95, 1.05, 1.3, 1.5, 1.1},
                                                             {1.00, 1.1, 1.6, 2.0, 1.2}}};
constexpr std::array<UniformCurve::Point, 11> kNiMHOpenCircuit = {{{0.00, 1.00},
                                                                    {0.02, 1.09},
                                                                    {0.05, 1.15},
                                                                    {0.10, 1.19},
                                                                    {0.20, 1.225},
                                                                    {0.40, 1.255},
                                                                    {0.60, 1.275},
                                                                    {0.80, 1.30},
                                                                    {0.90, 1.325},
                                                                    {0.95, 1.35},
                                                                    {1.00, 1.39}}};

// A capacitor's resistances do not depend on its charge.
constexpr std::array<ResistanceAtSoc, 2> kFlat = {{{0.0, 1, 1, 1, 1}, {1.0, 1, 1, 1, 1}}};

}  // namespace

const LiIonTable kLiIonCell = {
    .common =
        {
            .capacityAh = 2.5,
            .circuit = {.seriesOhms = 0.030,
                        .fastOhms = 0.015,
                        .fastSeconds = 8,
                        .slowOhms = 0.030,
                        .slowSeconds = 1500},
            .resistanceAtSoc = kLiIonResistance,
            // 1-3 %/month at 25 °C: Linden and Reddy (2011), ch. 26.
            .selfDischargePerMonth = 0.02,
            // Fade as the square root of charge throughput under cycling and of time at rest,
            // added; resistance growth along with it; 80 % after 500-1000 full cycles at 1C:
            // J. Schmalstieg et al., "A holistic aging model for Li(NiMnCo)O2 based 18650
            // lithium-ion batteries", J. Power Sources 257 (2014) 325. Calendar aging strongly
            // faster at high charge: P. Keil et al., "Calendar aging of lithium-ion batteries",
            // J. Electrochem. Soc. 163 (2016) A1872. The knee, a late acceleration by lithium
            // plating: P. Attia et al., "Knees in lithium-ion battery aging trajectories",
            // J. Electrochem. Soc. 169 (2022) 060517.
            .aging = {.cycleLoss = 0.27,
                      .referenceCycles = 800,
                      .cycleExponent = 0.6,
                      .calendarLoss = 0.05,
                      .halfChargeStress = 0.5,
                      .rateStress = 0.3,
                      .resistancePerLoss = 2.5,
                      .kneeLoss = 0.6},
            // Capacity about 1 %, resistance about 4 %, aging rate about 10 % from cell to cell:
            // T. Baumhöfer et al., "Production caused variation in capacity aging trend and
            // correlation to initial cell performance", J. Power Sources 247 (2014) 332;
            // K. Rumpf, M. Naumann, A. Jossen, J. Energy Storage 14 (2017) 224.
            .spread = {.capacity = 0.01, .resistance = 0.04, .aging = 0.1},
        },
    .emptyVolts = 3.0,
    .fullVolts = 4.2,
    // N/P ratio about 1.1 at full charge; about 85 % of the graphite and 55 % of the cathode
    // cycled between 3.0 and 4.2 V.
    .negativeCapacity = 1.18,
    .positiveCapacity = 1.82,
    .negativeLithiumEmpty = 0.015,
    .positiveLithiumEmpty = 0.95,
    // Staging plateaus of lithium in graphite at about 85, 120 and 210 mV: J. R. Dahn,
    // "Phase diagram of LixC6", Phys. Rev. B 44 (1991) 9170; T. Ohzuku, Y. Iwakoshi,
    // K. Sawai, J. Electrochem. Soc. 140 (1993) 2490.
    .graphiteStage1Volts = 0.085,
    .graphiteSteps = {{{.volts = 0.035, .centre = 0.52, .width = 0.012},
                       {.volts = 0.085, .centre = 0.21, .width = 0.016}}},
    .graphiteDiluteVolts = 0.6,
    .graphiteDiluteWidth = 0.02,
    .graphitePlateauCurvature = 0.2,
    .graphiteFullDrop = 0.06,
    .graphiteFullWidth = 0.02,
    .cathode = kNmcPotential,
    // Loss of lithium inventory first, then of graphite: M. Dubarry, C. Truchot, B. Liaw,
    // "Synthesize battery degradation modes via a diagnostic and prognostic model",
    // J. Power Sources 219 (2012) 204.
    .lithiumShare = 0.7,
    .negativeShare = 0.25,
    .positiveShare = 0.05,
};

const NiMHTable kNiMHCell = {
    .common =
        {
            .capacityAh = 2.0,
            .circuit = {.seriesOhms = 0.030,
                        .fastOhms = 0.012,
                        .fastSeconds = 10,
                        .slowOhms = 0.020,
                        .slowSeconds = 600},
            .resistanceAtSoc = kNiMHResistance,
            .selfDischargePerMonth = 0.2,
            .aging = {.cycleLoss = 0.2,
                      .referenceCycles = 600,
                      .cycleExponent = 1.0,
                      .calendarLoss = 0.03,
                      .halfChargeStress = 0.7,
                      .rateStress = 0.2,
                      .resistancePerLoss = 2.5,
                      .kneeLoss = 0.2},
            .spread = {.capacity = 0.015, .resistance = 0.05, .aging = 0.1},
        },
    .openCircuit = kNiMHOpenCircuit,
    .acceptanceFrom = 0.8,
    // A 28 g AA: about 1 J/(g K); about 25 K/W to still air through its holder.
    .heatCapacity = 28,
    .thermalOhms = 25,
    .voltsPerKelvin = -0.0005,
    .resistanceKelvin = 30,
};

const SupercapTable kSupercapCell = {
    .common =
        {
            // 10 F at 2.7 V; ESR 25-75 mOhm (DC) and leakage of 20-40 uA after 72 h in the
            // data sheets of 10 F cells.
            .capacityAh = 10 * 2.7 / 3600,
            // Charge redistribution into the pores: a branch of minutes and one of hours
            // behind the immediate capacitance, here in their series (Foster) form: L. Zubieta,
            // R. Bonert, "Characterization of double-layer capacitors for power electronics
            // applications", IEEE Trans. Ind. Appl. 36 (2000) 199; B. E. Conway,
            // Electrochemical Supercapacitors (1999), ch. 18 "Self-discharge".
            .circuit = {.seriesOhms = 0.05,
                        .fastOhms = 1.5,
                        .fastSeconds = 150,
                        .slowOhms = 24,
                        .slowSeconds = 7200},
            .resistanceAtSoc = kFlat,
            .selfDischargePerMonth = 0,  // the leak through the separator below
            // End of life at 20 % capacitance lost and the ESR doubled, after about 10^6
            // cycles or 10 years at rated voltage; aging doubling with every 100 mV:
            // O. Bohlen, J. Kowal, D. U. Sauer, "Ageing behaviour of electrochemical double
            // layer capacitors", J. Power Sources 172 (2007) 468.
            .aging = {.cycleLoss = 0.2,
                      .referenceCycles = 1e6,
                      .cycleExponent = 0.5,
                      .calendarLoss = 0.063,
                      .halfChargeStress = 0.01,
                      .rateStress = 0,
                      .resistancePerLoss = 5,
                      .kneeLoss = 0.2},
            // Capacitance tolerance -10/+30 % in data sheets, but one lot is much closer.
            .spread = {.capacity = 0.02, .resistance = 0.05, .aging = 0.1},
        },
    .ratedVolts = 2.7,
    // Zubieta and Bonert (2000): the capacitance rises with the voltage.
    .voltsCoefficient = 0.08,
    .relaxedCapacitance = 1.15,
    .leakAmpsPerFarad = 1.8e-6,
};

const CommonTable& commonTable(Chemistry chemistry) {
    switch (chemistry) {
        case Chemistry::NiMH:
            return kNiMHCell.common;
        case Chemistry::Supercap:
            return kSupercapCell.common;
        default:
            return kLiIonCell.common;
    }
}

}  // namespace vez::sim
