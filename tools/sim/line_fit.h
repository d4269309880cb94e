#pragma once
// Straight lines: the errors a channel is built with and the corrections its calibration
// learns to undo them.

#include <array>
#include <optional>

namespace vez::sim {

// y = gain * x + offset.
struct Line {
    double gain = 1;
    double offset = 0;

    double operator()(double x) const { return gain * x + offset; }
    double inverse(double y) const { return (y - offset) / gain; }
};

// The two points of the scale a sensor or a setter is calibrated at.
enum class Level { High, Low };

// A correction from (raw, true) pairs: the identity before the first pair, through the origin
// and the one pair while only one level is known, the line through both pairs with two.
class TwoPointFit {
public:
    // A pair taken again at the same level replaces the one before.
    void record(Level level, double raw, double truth);
    const Line& line() const { return line_; }

private:
    struct Pair {
        double raw;
        double truth;
    };

    std::array<std::optional<Pair>, 2> pairs_;
    Line line_;
};

}  // namespace vez::sim
