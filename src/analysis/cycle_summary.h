#pragma once
// The figures by which a cell is judged, per cycle, from the points of its RAW part.
// Charge is counted from the file's own charge column: each point adds what the column
// grew since the point before, into charge when it grew and into discharge when it fell,
// as the recorder itself sums the cycle's charge and discharge.

#include <optional>

#include "analysis/clk_cycles.h"
#include "analysis/test_plan.h"
#include "analysis/test_points.h"

namespace vez::analysis {

struct CycleFigures {
    long long cycle = 0;
    // The final steps, after the last cycle: no cycle, so neither efficiencies nor retention.
    bool finalSteps = false;
    long long points = 0;
    double seconds = 0;                    // the recorded steps' durations
    double chargeAh = 0, dischargeAh = 0;  // both counted positive
    double chargeWh = 0, dischargeWh = 0;
    // Discharge over charge of the same cycle, as the CLK file's EFq and EFe: only for a
    // cycle that both charged and discharged.
    std::optional<double> coulombicEfficiency, energyEfficiency;
    // Discharge capacity against that of the first cycle that both charged and discharged.
    std::optional<double> retention;
    std::optional<double> meanDischargeVolts;  // discharge energy over discharge charge
    // The mean of the ESR the points carry, over the points that carry one; the jump
    // resistances into charge and discharge from the CLK file's cycle line.
    std::optional<double> esr, esrCharge, esrDischarge;
};

// Sums the points of one cycle after another, in the order of the files: points of the
// object (objectPoint), whose resistances the CLK file's figures are turned into as well.
class CycleSummary {
public:
    CycleSummary(const ClkCycles& clk, const TestPlan& plan) : clk_(clk), plan_(plan) {}

    // A point of another cycle ends the one being summed, which is returned.
    std::optional<CycleFigures> add(const TestPoint& point);
    // The last cycle, when there was one.
    std::optional<CycleFigures> finish();

private:
    CycleFigures complete();

    const ClkCycles& clk_;
    const TestPlan& plan_;
    std::optional<CycleFigures> open_;
    double esrSum_ = 0;
    long long esrPoints_ = 0;
    std::optional<double> firstDischarge_;
};

}  // namespace vez::analysis
