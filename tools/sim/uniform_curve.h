#pragma once
// A curve y(x) sampled once on an even grid, so that reading it costs one index and one
// linear step: the cells read their curves at every sample. Built from a function, or from
// points through a monotone cubic, whose slope is continuous (a dQ/dV of the curve shows no
// steps between its points) and which never overshoots between them.

#include <functional>
#include <span>
#include <utility>
#include <vector>

namespace vez::sim {

class UniformCurve {
public:
    using Point = std::pair<double, double>;

    // Beyond its ends the curve goes on straight with the slopes given.
    UniformCurve(const std::function<double(double)>& f, double from, double to,
                 double slopeBelow, double slopeAbove, int intervals = 1024);
    UniformCurve(std::span<const Point> points, double slopeBelow, double slopeAbove,
                 int intervals = 1024);

    double operator()(double x) const {
        const double at = (x - from_) * perStep_;
        if (at <= 0) return y_.front() + slopeBelow_ * (x - from_);
        if (at >= last_) return y_.back() + slopeAbove_ * (x - to_);
        const auto k = static_cast<std::size_t>(at);
        const double f = at - static_cast<double>(k);
        return y_[k] + (y_[k + 1] - y_[k]) * f;
    }

private:
    std::vector<double> y_;
    double from_, to_, perStep_, last_, slopeBelow_, slopeAbove_;
};

}  // namespace vez::sim
