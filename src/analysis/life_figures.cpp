/*
 * Condenses the figures of a test's cycles into a few life figures. One pass gathers the retention
 * curve, the resistances and the efficiencies; the slope, the knee and both crossings are then
 * taken from that one curve. A crossing is looked for among the measured points first, and the
 * forecast is fitted only when that finds none.
 */
#include "analysis/life_figures.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vez::analysis {
namespace {

constexpr int kEsrCycles = 5;

// The first point at or below the retention decides, so a later recovery changes nothing. With
// 0.92 at cycle 100 and 0.88 at cycle 110, 0.9 is crossed at 100 + 10 * 0.02 / 0.04 = 105. The
// point before lies above the retention, so the divisor is positive.
std::optional<double> measuredCrossing(const FadeCurve& curve, double retention) {
    for (std::size_t k = 0; k < curve.cycle.size(); ++k) {
        if (curve.retention[k] > retention) continue;
        if (k == 0) return curve.cycle[k];
        const double x0 = curve.cycle[k - 1], y0 = curve.retention[k - 1];
        const double x1 = curve.cycle[k], y1 = curve.retention[k];
        return x0 + (x1 - x0) * (y0 - retention) / (y0 - y1);
    }
    return std::nullopt;
}

RetentionCrossing crossing(const FadeCurve& curve, std::optional<FadeForecast>& forecast,
                           double retention) {
    RetentionCrossing c;
    c.retention = retention;
    if (const auto measured = measuredCrossing(curve, retention)) {
        c.cycle = measured;
        return c;
    }
    if (!forecast) forecast.emplace(curve);
    if (const auto f = forecast->crossing(retention)) {
        c.forecast = true;
        c.cycle = f->cycle;
        c.low = f->low;
        c.high = f->high;
    }
    return c;
}

std::optional<double> meanOf(const std::vector<double>& v, std::size_t from, std::size_t to) {
    if (from >= to) return std::nullopt;
    double sum = 0;
    for (std::size_t k = from; k < to; ++k) sum += v[k];
    return sum / static_cast<double>(to - from);
}

}  // namespace

LifeFigures lifeFigures(const std::vector<CycleFigures>& cycles) {
    LifeFigures life;
    FadeCurve curve;
    std::vector<double> esr, ce;
    for (const CycleFigures& c : cycles) {
        if (c.finalSteps) continue;
        if (c.esr) esr.push_back(*c.esr);
        if (!c.retention) continue;
        // Retention divided out gives back the capacity it is counted against: 1.9 Ah at 0.95 is 2
        // Ah.
        if (!life.firstDischargeAh) life.firstDischargeAh = c.dischargeAh / *c.retention;
        curve.cycle.push_back(static_cast<double>(c.cycle));
        curve.retention.push_back(*c.retention);
        if (c.coulombicEfficiency) ce.push_back(*c.coulombicEfficiency);
    }
    life.meanCoulombicEfficiency = meanOf(ce, 0, ce.size());
    if (esr.size() >= 2) {
        // At most half the values, so the two groups never overlap: 7 values give 3 and 3, 10 or
        // more give 5 and 5.
        const std::size_t n = std::min<std::size_t>(kEsrCycles, esr.size() / 2);
        const auto first = meanOf(esr, 0, n), last = meanOf(esr, esr.size() - n, esr.size());
        if (first && last && *first > 0) life.esrGrowth = *last / *first - 1;
    }
    if (const auto slope = fadeSlope(curve)) life.fadePer100 = -*slope * 100;
    std::optional<FadeForecast> forecast;  // fitted once, and only when one is needed
    life.to90 = crossing(curve, forecast, 0.9);
    life.to80 = crossing(curve, forecast, 0.8);
    life.knee = findKnee(curve);
    return life;
}

}  // namespace vez::analysis
