#pragma once
// How a cell's life goes, from the figures of its cycles: when it reaches 90 % and 80 % of its
// first discharge capacity, where its fade turns steeper (the knee), how fast it fades, how its
// resistance grows and what it gives back of what it takes. The same figures for vezctl
// analyze, the export's metadata and the dashboard, whichever way the cycles were read.

#include <optional>
#include <vector>

#include "analysis/cycle_summary.h"
#include "analysis/fade_fits.h"

namespace vez::analysis {

// The cycle at which the retention first falls to `retention`: measured (between the cycle
// before and the cycle that reached it, by a straight line), or, while the cell has not yet
// reached it, forecast from the fade so far with an interval of about 95 %.
struct RetentionCrossing {
    double retention = 0;
    std::optional<double> cycle;
    bool forecast = false;
    std::optional<double> low, high;  // a forecast's interval; high absent: beyond reckoning
};

struct LifeFigures {
    std::optional<double> firstDischargeAh;  // what retention is counted against
    RetentionCrossing to90, to80;
    // Where the fade turns steeper, and where it began to (fade_fits.h).
    std::optional<KneeFit> knee;
    // Retention lost per 100 cycles, by a straight line through the whole test (a fraction).
    std::optional<double> fadePer100;
    // The resistance of the last cycles over that of the first (a fraction: 0.25 is 25 % more),
    // each the mean over up to five cycles that carry one.
    std::optional<double> esrGrowth;
    std::optional<double> meanCoulombicEfficiency;
};

// From the cycles in order; the final steps are no cycle and a cycle without retention
// (nothing both charged and discharged yet) counts for nothing but its resistance.
LifeFigures lifeFigures(const std::vector<CycleFigures>& cycles);

}  // namespace vez::analysis
