#pragma once
// The simulator's own record of what it measured, for end-to-end tests to compare the
// workstation's result files against: one line per stored point, one per finished step,
// and after it one with how far the channel's cell had aged.

#include <fstream>
#include <string>

#include "sim/channel_engine.h"

namespace vez::sim {

class TruthFile : public PointSink {
public:
    // Throws std::runtime_error when the file cannot be created.
    explicit TruthFile(const std::string& path);

    // "P channel cycle step mode time_s U_V I_A ESR_ohm range"
    void store(const MeasuredPoint& point) override;
    // "S channel cycle step duration_s Q_Ah E_Wh"
    void stepEnded(const StepTotals& totals) override;
    // "A channel cycle step capacity_Ah R0_ohm cycles days loss_cycling loss_calendar loss_knee"
    void cellAged(const CellCondition& condition) override;
    // "R end": the points of the first `end` P lines were acknowledged and released.
    void released(std::uint64_t end) override;

private:
    std::ofstream out_;
};

}  // namespace vez::sim
