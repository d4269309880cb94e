/*
 * Sums points into the figures of one open cycle at a time. A point with another cycle number
 * makes add() close the open cycle through complete(), so finish() has to follow the last point or
 * that cycle is lost. The first full cycle's discharge is kept across cycles as the reference for
 * retention.
 */
#include "analysis/cycle_summary.h"

namespace vez::analysis {
namespace {

std::optional<double> ratio(double over, double under) {
    // The negated test also turns away NaN, which a plain "<= 0" would let through.
    if (!(over > 0 && under > 0)) return std::nullopt;
    return over / under;
}

std::optional<double> measured(double ohms, int channels) {
    // Channels in parallel divide the resistance: 0.08 ohm over 4 channels gives 0.02.
    return ohms > 0 ? std::optional<double>(ohms / channels) : std::nullopt;
}

}  // namespace

std::optional<CycleFigures> CycleSummary::add(const TestPoint& p) {
    std::optional<CycleFigures> ended;
    if (open_ && open_->cycle != p.cycle) ended = complete();
    if (!open_) {
        open_.emplace();
        open_->cycle = p.cycle;
    }
    CycleFigures& c = *open_;
    ++c.points;
    c.seconds += p.dSeconds;
    (p.dCharge > 0 ? c.chargeAh : c.dischargeAh) += p.dCharge > 0 ? p.dCharge : -p.dCharge;
    (p.dEnergy > 0 ? c.chargeWh : c.dischargeWh) += p.dEnergy > 0 ? p.dEnergy : -p.dEnergy;
    if (p.ohms > 0) {
        esrSum_ += p.ohms;
        ++esrPoints_;
    }
    return ended;
}

std::optional<CycleFigures> CycleSummary::finish() {
    if (!open_) return std::nullopt;
    return complete();
}

CycleFigures CycleSummary::complete() {
    CycleFigures c = *open_;
    open_.reset();
    c.finalSteps = isFinalSteps(plan_, c.cycle);
    c.meanDischargeVolts = ratio(c.dischargeWh, c.dischargeAh);
    if (!c.finalSteps) {
        c.coulombicEfficiency = ratio(c.dischargeAh, c.chargeAh);
        c.energyEfficiency = ratio(c.dischargeWh, c.chargeWh);
        // The reference is set before retention is taken, so the cycle that sets it reads exactly
        // 1 and those before it have none.
        if (!firstDischarge_ && c.chargeAh > 0 && c.dischargeAh > 0) {
            firstDischarge_ = c.dischargeAh;
        }
        if (firstDischarge_) c.retention = c.dischargeAh / *firstDischarge_;
    }
    if (esrPoints_ > 0) c.esr = esrSum_ / static_cast<double>(esrPoints_);
    esrSum_ = 0;
    esrPoints_ = 0;
    if (const auto it = clk_.figures.find(c.cycle); it != clk_.figures.end()) {
        c.esrCharge = measured(it->second.esrCharge, plan_.channels);
        c.esrDischarge = measured(it->second.esrDischarge, plan_.channels);
    }
    return c;
}

}  // namespace vez::analysis
