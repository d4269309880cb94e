#include "sim/cell.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>
#include <utility>

namespace vez::sim {

namespace {

using Curve = std::span<const std::pair<double, double>>;

// Open-circuit voltage against state of charge.
constexpr std::array<std::pair<double, double>, 12> kLiIon = {{{0.0, 3.00},
                                                               {0.05, 3.45},
                                                               {0.1, 3.55},
                                                               {0.2, 3.62},
                                                               {0.3, 3.67},
                                                               {0.4, 3.71},
                                                               {0.5, 3.76},
                                                               {0.6, 3.82},
                                                               {0.7, 3.90},
                                                               {0.8, 3.98},
                                                               {0.9, 4.07},
                                                               {1.0, 4.18}}};
// A NiMH cell peaks when full; overcharge heats it and its voltage falls again, which is
// what the -dU criterion detects.
constexpr std::array<std::pair<double, double>, 9> kNiMH = {{{0.0, 1.00},
                                                             {0.05, 1.18},
                                                             {0.2, 1.25},
                                                             {0.5, 1.28},
                                                             {0.8, 1.32},
                                                             {0.95, 1.40},
                                                             {1.0, 1.45},
                                                             {1.05, 1.43},
                                                             {1.2, 1.38}}};
constexpr std::array<std::pair<double, double>, 2> kSupercap = {{{0.0, 0.0}, {1.0, 2.7}}};

// Beyond its ends a curve goes on with a steep slope, so end voltages are always reached.
constexpr double kOutsideSlope = 5.0;

double interpolate(Curve curve, double x) {
    if (x <= curve.front().first) {
        return curve.front().second - kOutsideSlope * (curve.front().first - x);
    }
    if (x >= curve.back().first) {
        return curve.back().second + kOutsideSlope * (x - curve.back().first);
    }
    const auto hi = std::upper_bound(curve.begin(), curve.end(), x,
                                     [](double v, const auto& point) { return v < point.first; });
    const auto lo = hi - 1;
    return lo->second + (hi->second - lo->second) * (x - lo->first) / (hi->first - lo->first);
}

Curve curveOf(Chemistry chemistry) {
    switch (chemistry) {
        case Chemistry::NiMH:
            return kNiMH;
        case Chemistry::Supercap:
            return kSupercap;
        default:
            return kLiIon;
    }
}

}  // namespace

std::optional<Chemistry> chemistryFromName(std::string_view name) {
    if (name == "li-ion") return Chemistry::LiIon;
    if (name == "nimh") return Chemistry::NiMH;
    if (name == "supercap") return Chemistry::Supercap;
    return std::nullopt;
}

CellParameters defaultCell(Chemistry chemistry) {
    CellParameters p;
    p.chemistry = chemistry;
    if (chemistry == Chemistry::NiMH) {
        p.seriesOhms = 0.03;
        p.rcOhms = 0.02;
    } else if (chemistry == Chemistry::Supercap) {
        p.capacityAh = 10.0 * 2.7 / 3600.0;  // 10 F charged to 2.7 V
        p.seriesOhms = 0.05;
        p.rcOhms = 0.01;
        p.rcSeconds = 5.0;
    }
    return p;
}

Cell::Cell(const CellParameters& parameters, std::uint32_t seed)
    : p_(parameters),
      chargeAh_(parameters.initialSoc * parameters.capacityAh),
      random_(seed),
      noise_(0.0, parameters.noiseVolts) {}

double Cell::openCircuitVoltage() const { return interpolate(curveOf(p_.chemistry), soc()); }

double Cell::voltage(double amps) const { return internalVoltage() + amps * p_.seriesOhms; }

double Cell::currentForVoltage(double volts) const {
    return (volts - internalVoltage()) / p_.seriesOhms;
}

double Cell::currentForPower(double watts) const {
    // watts = I * (E + I * R): the root nearer zero is the one a source settles on.
    const double e = internalVoltage();
    const double r = p_.seriesOhms;
    const double d = e * e + 4 * r * watts;
    if (d < 0) return -e / (2 * r);  // more than the cell can give: its maximum power point
    return (-e + std::sqrt(d)) / (2 * r);
}

double Cell::currentForResistance(double ohms) const {
    return -internalVoltage() / (ohms + p_.seriesOhms);
}

double Cell::pulseResistance(double seconds) const {
    return p_.seriesOhms + p_.rcOhms * (1 - std::exp(-seconds / p_.rcSeconds));
}

void Cell::flow(double amps, double seconds) {
    const double decay = std::exp(-seconds / p_.rcSeconds);
    rcVolts_ = rcVolts_ * decay + amps * p_.rcOhms * (1 - decay);
    chargeAh_ += amps * seconds / 3600.0;
    // A full NiMH cell turns further charge into heat; other cells simply stop at the ends.
    const double top = p_.chemistry == Chemistry::NiMH ? 1.2 : 1.05;
    chargeAh_ = std::clamp(chargeAh_, -0.05 * p_.capacityAh, top * p_.capacityAh);
}

double Cell::noisy(double volts) { return volts + noise_(random_); }

}  // namespace vez::sim
