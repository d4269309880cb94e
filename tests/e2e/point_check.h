#pragma once
// What the workstation took over, compared with what the simulator stored.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "core/station.h"
#include "link/units.h"
#include "sim/measured_point.h"

namespace vez::test {

// Takes every record frame over once: a copy of a frame already taken (repeated after
// a lost acknowledge) starts again with the frame's first point and is skipped.
struct PointIntake {
    std::vector<MeasuredPoint> points;
    std::uint16_t frame = 0;
    MeasuredPoint first;
    bool taking = false;

    static bool same(const MeasuredPoint& a, const MeasuredPoint& b) {
        return a.channel == b.channel && a.cycle == b.cycle && a.stepIndex == b.stepIndex &&
               a.mode == b.mode && a.time == b.time && a.voltage == b.voltage &&
               a.current == b.current && a.esr == b.esr;
    }
    void install(Station& s) {
        s.hooks.processMeasuredPoint = [this](Station& st, const MeasuredPoint& p) {
            if (st.device.decodingFrameNumber != frame) {
                frame = st.device.decodingFrameNumber;
                first = p;
                taking = true;
            } else if (same(p, first)) {
                taking = false;
            }
            if (taking) points.push_back(p);
            st.device.ackFrameNumber = frame;
        };
    }
};

// Same points, same order: identity exact, values within one count of their encoding.
inline void expectSamePoints(const std::vector<MeasuredPoint>& got,
                             const std::vector<sim::MeasuredPoint>& truth) {
    ASSERT_EQ(got.size(), truth.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        const MeasuredPoint& g = got[i];
        const sim::MeasuredPoint& t = truth[i];
        ASSERT_EQ(g.channel, t.channel) << i;
        ASSERT_EQ(g.cycle, t.cycle) << i;
        ASSERT_EQ(g.stepIndex, t.stepIndex) << i;
        ASSERT_EQ(g.mode, t.mode) << i;
        const double seconds = t.stepTicks * kTickSeconds;
        ASSERT_NEAR(g.time, seconds, kTickSeconds * std::max(1.0, t.stepTicks / 32768.0)) << i;
        ASSERT_NEAR(g.voltage, t.voltage, kVoltPerCount) << i;
        ASSERT_NEAR(g.current, t.current, kAmperesPerCount[t.range & 7] * 1.01) << i;
    }
}

}  // namespace vez::test
