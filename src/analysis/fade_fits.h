#pragma once
// The fits that life figures are made of, over retention against cycle number.

#include <optional>
#include <vector>

namespace vez::analysis {

struct FadeCurve {
    std::vector<double> cycle, retention;  // in order of cycle
};

// The slope of the least-squares line (retention per cycle); nullopt below two cycles.
std::optional<double> fadeSlope(const FadeCurve& curve);

// The knee: the break of the best continuous two-line fit whose second line falls at least twice
// as fast as the first and which explains clearly more than one line does. Its onset: where the
// fade began to speed up, the break of the best fit of a line that a parabola leaves smoothly
// (the fade's rate as two lines), at the knee or before it. nullopt for a fade that never turns
// steeper.
struct KneeFit {
    double cycle = 0;
    double onset = 0;
};
std::optional<KneeFit> findKnee(const FadeCurve& curve);

// When the fade so far, fitted as retention = r0 - a * cycle^b (b free: a fade that slows or
// speeds up), reaches a retention; the interval spans the forecasts of every b that fits not
// clearly worse (a profile of the fit at about 95 %). Fitted once for any number of retentions.
struct Forecast {
    double cycle = 0;
    double low = 0;
    std::optional<double> high;  // none: some fits that hold never reach it
};
struct PowerFit {
    double r0 = 0, a = 0, error = 0;
};
class FadeForecast {
public:
    explicit FadeForecast(const FadeCurve& curve);
    // nullopt when the curve does not fade, is too short to say, or never gets there.
    std::optional<Forecast> crossing(double retention) const;

private:
    struct Tried {
        double b;
        PowerFit fit;
    };
    std::optional<double> reached(const Tried& t, double retention) const;

    std::vector<Tried> fits_;
    std::size_t best_ = 0;
    double holds_ = 0, last_ = 0;
};

}  // namespace vez::analysis
