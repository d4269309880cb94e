#include "sim/li_ion_electrodes.h"

#include <cmath>

namespace vez::sim {

namespace {

// Beyond its ends an electrode's potential goes on steeply, so that voltage limits are
// always reached: a graphite emptied of lithium, a cathode filled with it.
constexpr double kEmptyGraphiteSlope = -20;  // V per unit of content
constexpr double kOverfullGraphiteSlope = -2;
constexpr double kEmptyCathodeSlope = -1.6;
constexpr double kFullCathodeSlope = -30;

double graphitePotential(double x) {
    const LiIonTable& t = kLiIonCell;
    double volts = t.graphiteStage1Volts + t.graphiteDiluteVolts * std::exp(-x / t.graphiteDiluteWidth) -
                   t.graphitePlateauCurvature * std::pow(x - 0.38, 3) -
                   t.graphiteFullDrop * std::exp((x - 1) / t.graphiteFullWidth);
    for (const StagingStep& s : t.graphiteSteps) {
        volts += s.volts / (1 + std::exp((x - s.centre) / s.width));
    }
    return volts;
}

}  // namespace

const UniformCurve& LiIonElectrodes::graphite() {
    static const UniformCurve curve(graphitePotential, 0, 1, kEmptyGraphiteSlope,
                                    kOverfullGraphiteSlope);
    return curve;
}

const UniformCurve& LiIonElectrodes::cathode() {
    static const UniformCurve curve(kLiIonCell.cathode, kEmptyCathodeSlope, kFullCathodeSlope);
    return curve;
}

LiIonElectrodes::LiIonElectrodes(double capacityAh)
    : negative_(kLiIonCell.negativeCapacity),
      positive_(kLiIonCell.positiveCapacity),
      lithium_(kLiIonCell.negativeLithiumEmpty * kLiIonCell.negativeCapacity +
               kLiIonCell.positiveLithiumEmpty * kLiIonCell.positiveCapacity) {
    fullAh_ = 1;  // per unit of capacity, about where the ends will be found
    findWindow();
    // Scaling every amount keeps each electrode's content at the window's ends.
    const double scale = capacityAh / (fullAh_ - emptyAh_);
    negative_ *= scale;
    positive_ *= scale;
    lithium_ *= scale;
    emptyAh_ *= scale;
    fullAh_ *= scale;
}

double LiIonElectrodes::solve(double volts, double guess) const {
    // Aging moves the window's ends a little at a time: Newton from where they were.
    double x = guess;
    for (int i = 0; i < 8; ++i) {
        const double h = 1e-4 * lithium_;
        const double slope = (emf(x + h) - emf(x - h)) / (2 * h);
        if (!(slope > 0)) break;
        const double step = (emf(x) - volts) / slope;
        x -= step;
        if (std::abs(step) < 1e-12 * lithium_) return x;
    }
    // The voltage rises with the graphite's lithium: bisection within all there is.
    double low = -0.1 * lithium_, high = lithium_;
    for (int i = 0; i < 60; ++i) {
        const double mid = (low + high) / 2;
        (emf(mid) < volts ? low : high) = mid;
    }
    return (low + high) / 2;
}

void LiIonElectrodes::findWindow() {
    emptyAh_ = solve(kLiIonCell.emptyVolts, emptyAh_);
    fullAh_ = solve(kLiIonCell.fullVolts, fullAh_);
}

void LiIonElectrodes::lose(double lithiumAh, double negativeAh, double positiveAh) {
    lithium_ -= lithiumAh;
    negative_ -= negativeAh;
    positive_ -= positiveAh;
    findWindow();
}

}  // namespace vez::sim
