#include "sim/cell.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace vez::sim {

namespace {

// Longer flows are taken in steps of this length, so that the state of charge the
// resistances and the self-discharge follow never lags far; a rest passes in them too.
constexpr double kLongestStep = 60;

// The factors of R0 and of the pairs' resistances against the state of charge.
struct SocFactors {
    UniformCurve series, fast, slowCharging, slowDischarging;
};

UniformCurve column(std::span<const ResistanceAtSoc> points, double ResistanceAtSoc::*factor) {
    std::vector<UniformCurve::Point> p;
    for (const ResistanceAtSoc& r : points) p.emplace_back(r.soc, r.*factor);
    // Beyond the ends the factors stay as they are there; the table's own ends are steep
    // enough.
    return UniformCurve(p, 0, 0, 256);
}

SocFactors socFactorsOf(const CommonTable& t) {
    return {column(t.resistanceAtSoc, &ResistanceAtSoc::series),
            column(t.resistanceAtSoc, &ResistanceAtSoc::fast),
            column(t.resistanceAtSoc, &ResistanceAtSoc::slowCharging),
            column(t.resistanceAtSoc, &ResistanceAtSoc::slowDischarging)};
}

const SocFactors& socFactors(Chemistry chemistry) {
    static const std::array<SocFactors, 3> all = {socFactorsOf(commonTable(Chemistry::LiIon)),
                                                  socFactorsOf(commonTable(Chemistry::NiMH)),
                                                  socFactorsOf(commonTable(Chemistry::Supercap))};
    return all[static_cast<std::size_t>(chemistry)];
}

}  // namespace

std::optional<Chemistry> chemistryFromName(std::string_view name) {
    if (name == "li-ion") return Chemistry::LiIon;
    if (name == "nimh") return Chemistry::NiMH;
    if (name == "supercap") return Chemistry::Supercap;
    return std::nullopt;
}

CellParameters defaultCell(Chemistry chemistry) {
    const CommonTable& t = commonTable(chemistry);
    return defaultCell(chemistry, t.capacityAh);
}

CellParameters defaultCell(Chemistry chemistry, double capacityAh) {
    const CommonTable& t = commonTable(chemistry);
    CellParameters p;
    p.chemistry = chemistry;
    p.capacityAh = capacityAh;
    p.seriesOhms = t.circuit.seriesOhms * t.capacityAh / capacityAh;
    return p;
}

Cell::Cell(const CellParameters& parameters, std::uint32_t seed)
    : Cell(parameters, seed, drawSpread(commonTable(parameters.chemistry).spread, seed)) {}

Cell::Cell(const CellParameters& parameters, std::uint32_t seed, const CellSpread& spread)
    : p_(parameters),
      table_(commonTable(parameters.chemistry)),
      store_(makeChargeStore(p_.chemistry, p_.capacityAh * spread.capacity, p_.initialSoc)),
      aging_(table_.aging, p_.capacityAh, p_.ageFactor * spread.aging, p_.kneeCycles),
      random_(seed),
      noise_(0.0, parameters.noiseVolts) {
    aging_.addStressedCycles(p_.agedCycles * spread.aging);
    // The pairs, like R0 in defaultCell, scale inversely with the capacity: a larger cell of
    // the same design is more of the same electrode in parallel.
    const CircuitTable& c = table_.circuit;
    const double pairs = table_.capacityAh / p_.capacityAh * spread.resistance;
    baseOhms_[0] = p_.seriesOhms * spread.resistance;
    baseOhms_[1] = c.fastOhms * pairs;
    baseOhms_[2] = c.slowOhms * pairs;
    age();
    refresh();
}

double Cell::currentForPower(double watts) const {
    // watts = I * (E + I * R): the root nearer zero is the one a source settles on.
    const double e = internal_;
    const double r = seriesOhms_;
    const double d = e * e + 4 * r * watts;
    if (d < 0) return -e / (2 * r);  // more than the cell can give: its maximum power point
    return (-e + std::sqrt(d)) / (2 * r);
}

double Cell::pulseResistance(double seconds) const {
    const CircuitTable& c = table_.circuit;
    return seriesOhms_ + fastOhms_ * (1 - std::exp(-seconds / c.fastSeconds)) +
           slowOhms() * (1 - std::exp(-seconds / c.slowSeconds));
}

void Cell::flow(double amps, double seconds) {
    for (; seconds > kLongestStep; seconds -= kLongestStep) step(amps, kLongestStep);
    step(amps, seconds);
}

void Cell::step(double amps, double seconds) {
    if (seconds != decaySeconds_) {
        decaySeconds_ = seconds;
        fastDecay_ = std::exp(-seconds / table_.circuit.fastSeconds);
        slowDecay_ = std::exp(-seconds / table_.circuit.slowSeconds);
    }
    const double joule = amps * (amps * seriesOhms_ + fastVolts_ + slowVolts_);
    store_->pass(amps, seconds, joule);
    if (amps != 0) charging_ = amps > 0;
    fastVolts_ = fastVolts_ * fastDecay_ + amps * fastOhms_ * (1 - fastDecay_);
    slowVolts_ = slowVolts_ * slowDecay_ + amps * slowOhms() * (1 - slowDecay_);
    if (aging_.run(amps, seconds)) {
        aging_.settle(store_->soc());
        age();
    }
    refresh();
}

void Cell::age() {
    const Degradation d = aging_.degradation();
    store_->degrade(d);
    agingOhms_ = 1 + table_.aging.resistancePerLoss * d.total();
}

void Cell::refresh() {
    const SocFactors& f = socFactors(p_.chemistry);
    const double soc = store_->soc();
    const double k = agingOhms_ * store_->resistanceFactor();
    seriesOhms_ = baseOhms_[0] * k * f.series(soc);
    fastOhms_ = baseOhms_[1] * k * f.fast(soc);
    slowChargingOhms_ = baseOhms_[2] * k * f.slowCharging(soc);
    slowDischargingOhms_ = baseOhms_[2] * k * f.slowDischarging(soc);
    internal_ = store_->emf() + fastVolts_ + slowVolts_;
}

}  // namespace vez::sim
