#pragma once
// The simulator's own record of what it measured, for end-to-end tests to compare the
// workstation's result files against: one line per stored point, one per finished step.

#include <fstream>
#include <string>

#include "sim/channel_engine.h"

namespace vez::sim {

class TruthFile : public PointSink {
public:
    // Throws std::runtime_error when the file cannot be created.
    explicit TruthFile(const std::string& path);

    // "P channel cycle step mode time_s U_V I_A ESR_ohm"
    void store(const MeasuredPoint& point) override;
    // "S channel cycle step duration_s Q_Ah E_Wh"
    void stepEnded(const StepTotals& totals) override;

private:
    std::ofstream out_;
};

}  // namespace vez::sim
