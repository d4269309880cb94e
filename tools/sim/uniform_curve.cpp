/*
 * Fills the even table that UniformCurve reads. Given points, it samples a cubic whose slope at
 * each point comes from the neighbouring intervals; given a function, it samples that directly.
 * The whole cost falls in the constructor, and the points are not needed afterwards. They must
 * number at least two, with x strictly rising.
 */
#include "sim/uniform_curve.h"

#include <algorithm>
#include <cmath>

namespace vez::sim {

namespace {

// The slopes at the points that keep every interval monotone.
double tangent(std::span<const UniformCurve::Point> p, std::size_t k) {
    const auto secant = [&](std::size_t i) {
        return (p[i + 1].second - p[i].second) / (p[i + 1].first - p[i].first);
    };
    if (k == 0) return secant(0);
    if (k + 1 == p.size()) return secant(k - 1);
    const double before = secant(k - 1), after = secant(k);
    // At a peak, a valley or the edge of a flat stretch the slope is zero, which prevents
    // overshoot and a division by zero below.
    if (before * after <= 0) return 0;
    // The weighted harmonic mean of the two secants (Fritsch and Butland).
    const double hb = p[k].first - p[k - 1].first, ha = p[k + 1].first - p[k].first;
    const double wb = 2 * ha + hb, wa = ha + 2 * hb;
    // With even spacing of 1 and secants 1 and 3 this gives 6 / (3 + 1) = 1.5, below the plain
    // mean of 2.
    return (wb + wa) / (wb / before + wa / after);
}

// The monotone cubic (Fritsch-Carlson) through `p`, x rising, read at x inside them.
double monotoneCubic(std::span<const UniformCurve::Point> p, double x) {
    // Leaving the first and last points out of the search keeps k + 1 a valid index, even when x
    // is the last point.
    const auto hi = std::upper_bound(p.begin() + 1, p.end() - 1, x,
                                     [](double v, const auto& point) { return v < point.first; });
    const auto k = static_cast<std::size_t>(hi - p.begin()) - 1;
    const double h = p[k + 1].first - p[k].first;
    const double t = (x - p[k].first) / h;
    const double t2 = t * t, t3 = t2 * t;
    return (2 * t3 - 3 * t2 + 1) * p[k].second + (t3 - 2 * t2 + t) * h * tangent(p, k) +
           (-2 * t3 + 3 * t2) * p[k + 1].second + (t3 - t2) * h * tangent(p, k + 1);
}

}  // namespace

UniformCurve::UniformCurve(const std::function<double(double)>& f, double from, double to,
                           double slopeBelow, double slopeAbove, int intervals)
    : from_(from),
      to_(to),
      perStep_(intervals / (to - from)),
      last_(intervals),
      slopeBelow_(slopeBelow),
      slopeAbove_(slopeAbove) {
    y_.reserve(static_cast<std::size_t>(intervals) + 1);
    // One value more than there are intervals, so that the last interval has a right end.
    for (int k = 0; k <= intervals; ++k) y_.push_back(f(from + k / perStep_));
}

UniformCurve::UniformCurve(std::span<const Point> points, double slopeBelow, double slopeAbove,
                           int intervals)
    : UniformCurve([points](double x) { return monotoneCubic(points, x); }, points.front().first,
                   points.back().first, slopeBelow, slopeAbove, intervals) {}

}  // namespace vez::sim
