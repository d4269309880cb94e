#pragma once
// A channel engine run to its END in simulated time, with everything it recorded.

#include <cmath>
#include <vector>

#include "sim/cell_engine.h"
#include "sim/wire.h"

namespace vez::sim::test {

inline Ticks seconds(double s) { return static_cast<Ticks>(std::llround(s / kTickSeconds)); }

struct Recording : PointSink {
    std::vector<MeasuredPoint> points;
    std::vector<StepTotals> steps;
    std::vector<CellCondition> conditions;
    void store(const MeasuredPoint& p) override { points.push_back(p); }
    void stepEnded(const StepTotals& t) override { steps.push_back(t); }
    void cellAged(const CellCondition& c) override { conditions.push_back(c); }

    // The points of one step, its END or limit point left out.
    std::vector<MeasuredPoint> step(std::uint32_t cycle, std::uint8_t index) const {
        std::vector<MeasuredPoint> out;
        for (const MeasuredPoint& p : points) {
            if (p.cycle == cycle && p.stepIndex == index && p.mode != kModeFinished &&
                p.mode < kModeLimitUMin) {
                out.push_back(p);
            }
        }
        return out;
    }
};

// Runs `program` on a channel with `cell` (drawn from `seed`) until it ends or `limit`
// seconds have passed.
inline Recording runEngine(const DeviceProgram& program, const CellParameters& cell,
                           std::uint32_t seed, int group = 1, double limit = 30 * 86400) {
    CellEngine engine(0, cell, seed);
    Recording out;
    engine.start(program, group, 0);
    for (Ticks t = 0; t < seconds(limit) && engine.reading().mode != kModeIdle; t += 1000) {
        engine.advance(t, out);
        const auto mode = engine.reading().mode;
        if (mode == kModeFinished || mode >= kModeLimitUMin) break;
    }
    return out;
}

}  // namespace vez::sim::test
