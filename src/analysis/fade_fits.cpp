#include "analysis/fade_fits.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace vez::analysis {
namespace {

// Each line of a two-line fit rests on at least this many cycles.
constexpr std::size_t kLeastSide = 3;
// The two lines leave at most this share of one line's squared error.
constexpr double kKneeGain = 0.5;
// A forecast wants this many cycles at least.
constexpr std::size_t kLeastForecast = 6;
// The exponents tried, and how much worse than the best a fit may be and still hold: an F
// test of one parameter at about 95 %.
constexpr double kLeastExponent = 0.2, kMostExponent = 3.0, kExponentStep = 0.02;
constexpr double kFitHolds = 4.0;
// What one cycle's retention is known to at best, however smooth the fade: a cell gives back a
// few parts in a thousand more or less from one cycle to the next as its rest and temperature
// vary, and a fit must not claim to know the curve better.
constexpr double kLeastScatter = 0.002;
// Forecasts this many times the cycles so far are beyond reckoning.
constexpr double kFarthest = 50;

using Vec3 = std::array<double, 3>;
using Mat3 = std::array<Vec3, 3>;

// The least-squares coefficients of A c = v (A symmetric), by Cramer's rule; nullopt when
// singular.
std::optional<Vec3> solve(const Mat3& a, const Vec3& v) {
    const auto det = [](const Mat3& m) {
        return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
               m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
               m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    };
    const double d = det(a);
    if (!(std::abs(d) > 1e-300)) return std::nullopt;
    Vec3 c{};
    for (int k = 0; k < 3; ++k) {
        Mat3 m = a;
        for (int r = 0; r < 3; ++r) m[r][k] = v[r];
        c[k] = det(m) / d;
    }
    return c;
}

// Sums over a stretch of points, on cycles scaled to [0, 1] and retention about its mean, so
// that the squares keep their digits: of u^k and of y u^k.
struct Sums {
    std::array<double, 5> u{};
    std::array<double, 3> yu{};
    double yy = 0;
    void add(double ui, double yi) {
        double power = 1;
        for (std::size_t k = 0; k < u.size(); ++k) {
            u[k] += power;
            if (k < yu.size()) yu[k] += yi * power;
            power *= ui;
        }
        yy += yi * yi;
    }
    // The sums of (u - b)^n and y (u - b)^n, expanded.
    double shifted(std::size_t n, double b) const { return expand(u, n, b); }
    double yShifted(std::size_t n, double b) const { return expand(yu, n, b); }

private:
    template <std::size_t N>
    static double expand(const std::array<double, N>& sums, std::size_t n, double b) {
        double total = 0, binomial = 1;
        for (std::size_t k = 0; k <= n; ++k) {
            total += binomial * sums[k] * std::pow(-b, static_cast<double>(n - k));
            binomial = binomial * static_cast<double>(n - k) / static_cast<double>(k + 1);
        }
        return total;
    }
};

struct Scaled {
    std::vector<double> u, y;
};

Scaled scaled(const FadeCurve& c, std::size_t count) {
    Scaled s;
    const double x0 = c.cycle.front(), span = std::max(c.cycle[count - 1] - x0, 1.0);
    double mean = 0;
    for (std::size_t k = 0; k < count; ++k) mean += c.retention[k];
    mean /= static_cast<double>(count);
    for (std::size_t k = 0; k < count; ++k) {
        s.u.push_back((c.cycle[k] - x0) / span);
        s.y.push_back(c.retention[k] - mean);
    }
    return s;
}

double lineError(const Sums& s) {
    const double n = s.u[0], d = n * s.u[2] - s.u[1] * s.u[1];
    if (!(d > 0)) return s.yy - s.yu[0] * s.yu[0] / n;
    const double slope = (n * s.yu[1] - s.u[1] * s.yu[0]) / d;
    const double at0 = (s.yu[0] - slope * s.u[1]) / n;
    return s.yy - at0 * s.yu[0] - slope * s.yu[1];
}

// A line, and from the break b on a term (u - b)^power added to it: power 1 bends the line
// there (two lines), power 2 lets its slope change steadily from there (a line, then a
// parabola that leaves it smoothly). The best break among the first `count` points after which
// the fade grows faster, up to the point `latest`, and none that the bend does not pay for
// (`gain` of one line's error).
std::optional<std::size_t> bestBreak(const FadeCurve& curve, std::size_t count, std::size_t latest,
                                     std::size_t power, double gain) {
    if (count < 2 * kLeastSide + 1) return std::nullopt;
    const Scaled s = scaled(curve, count);
    Sums all;
    for (std::size_t k = 0; k < count; ++k) all.add(s.u[k], s.y[k]);
    // Sums over the points after each break, built from the end.
    std::vector<Sums> after(count + 1);
    for (std::size_t k = count; k-- > 0;) {
        after[k] = after[k + 1];
        after[k].add(s.u[k], s.y[k]);
    }
    std::optional<std::size_t> best;
    double bestError = gain * lineError(all);
    for (std::size_t k = kLeastSide - 1; k + kLeastSide < count && k <= latest; ++k) {
        const double b = s.u[k];
        const Sums& t = after[k + 1];
        const double g = t.shifted(power, b), gg = t.shifted(2 * power, b);
        const double ug = t.shifted(power + 1, b) + b * g, yg = t.yShifted(power, b);
        const auto c = solve({{{all.u[0], all.u[1], g}, {all.u[1], all.u[2], ug}, {g, ug, gg}}},
                             {all.yu[0], all.yu[1], yg});
        if (!c) continue;
        const double before = (*c)[1];
        // The slope at the end, where the added term has grown the most.
        const double later = before + static_cast<double>(power) * (*c)[2] *
                                          std::pow(1 - b, static_cast<double>(power - 1));
        if (!((*c)[2] < 0 && later <= 2 * std::min(before, 0.0))) continue;
        const double error = all.yy - (*c)[0] * all.yu[0] - (*c)[1] * all.yu[1] - (*c)[2] * yg;
        if (error < bestError) {
            bestError = error;
            best = k;
        }
    }
    return best;
}

// retention = r0 - a * w, w = u^b, by least squares.
std::optional<PowerFit> powerFit(const std::vector<double>& w, const std::vector<double>& y) {
    Sums s;
    for (std::size_t k = 0; k < w.size(); ++k) s.add(w[k], y[k]);
    const double n = s.u[0], d = n * s.u[2] - s.u[1] * s.u[1];
    if (!(d > 0)) return std::nullopt;
    const double slope = (n * s.yu[1] - s.u[1] * s.yu[0]) / d;
    PowerFit f;
    f.a = -slope;
    f.r0 = (s.yu[0] - slope * s.u[1]) / n;
    f.error = std::max(s.yy - f.r0 * s.yu[0] - slope * s.yu[1], 0.0);
    return f;
}

}  // namespace

std::optional<double> fadeSlope(const FadeCurve& curve) {
    if (curve.cycle.size() < 2) return std::nullopt;
    const Scaled s = scaled(curve, curve.cycle.size());
    Sums sums;
    for (std::size_t k = 0; k < s.u.size(); ++k) sums.add(s.u[k], s.y[k]);
    const double n = sums.u[0], d = n * sums.u[2] - sums.u[1] * sums.u[1];
    if (!(d > 0)) return std::nullopt;
    const double span = std::max(curve.cycle.back() - curve.cycle.front(), 1.0);
    return (n * sums.yu[1] - sums.u[1] * sums.yu[0]) / d / span;
}

std::optional<KneeFit> findKnee(const FadeCurve& curve) {
    const std::size_t count = curve.cycle.size();
    const auto knee = bestBreak(curve, count, count, 1, kKneeGain);
    if (!knee) return std::nullopt;
    const auto onset = bestBreak(curve, count, *knee, 2, 1);
    return KneeFit{curve.cycle[*knee], curve.cycle[onset.value_or(*knee)]};
}

FadeForecast::FadeForecast(const FadeCurve& curve) {
    const std::size_t m = curve.cycle.size();
    if (m < kLeastForecast) return;
    // Cycles over the last one, so that the powers stay in [0, 1].
    last_ = curve.cycle.back();
    if (!(last_ > 0)) return;
    std::vector<double> logU;
    for (const double x : curve.cycle) {
        logU.push_back(x > 0 ? std::log(x / last_) : -std::numeric_limits<double>::infinity());
    }
    std::vector<double> w(m);
    for (double b = kLeastExponent; b <= kMostExponent + 1e-9; b += kExponentStep) {
        for (std::size_t k = 0; k < m; ++k) w[k] = std::exp(b * logU[k]);
        if (const auto f = powerFit(w, curve.retention)) fits_.push_back({b, *f});
    }
    const auto best = std::min_element(fits_.begin(), fits_.end(),
                                       [](auto& p, auto& q) { return p.fit.error < q.fit.error; });
    if (best == fits_.end() || !(best->fit.a > 0)) {
        fits_.clear();
        return;
    }
    best_ = static_cast<std::size_t>(best - fits_.begin());
    const double variance =
        std::max(best->fit.error / static_cast<double>(m - 3), kLeastScatter * kLeastScatter);
    holds_ = best->fit.error + kFitHolds * variance;
}

std::optional<double> FadeForecast::reached(const Tried& t, double retention) const {
    if (!(t.fit.a > 0) || !(t.fit.r0 > retention)) return std::nullopt;
    const double cycle = last_ * std::pow((t.fit.r0 - retention) / t.fit.a, 1 / t.b);
    if (!(cycle < kFarthest * last_)) return std::nullopt;
    return std::max(cycle, last_);
}

std::optional<Forecast> FadeForecast::crossing(double retention) const {
    if (fits_.empty()) return std::nullopt;
    const auto cycle = reached(fits_[best_], retention);
    if (!cycle) return std::nullopt;
    Forecast f{*cycle, *cycle, *cycle};
    for (const Tried& t : fits_) {
        if (t.fit.error > holds_) continue;
        const auto c = reached(t, retention);
        if (!c) {
            f.high.reset();
            continue;
        }
        f.low = std::min(f.low, *c);
        if (f.high) f.high = std::max(*f.high, *c);
    }
    return f;
}

}  // namespace vez::analysis
