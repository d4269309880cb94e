#pragma once
// Figures of a step that has just ended, read back from its lines in the RAW view.

#include <string_view>

#include "core/recording_state.h"

namespace vez {

struct StepFigures {
    double hours = 0.0;         // T: time of the step's last line
    double startVoltage = 0.0;  // V, first line of the step
    double startCurrent = 0.0;  // mA, first line of the step
    double esra = 0.0;          // ohm, time-weighted mean ESR over the time it was measured
    double capacitance = 0.0;   // F, only for a constant-current discharge
};

// The step is the run of lines at the end of `lines` that share the last line's
// step column. stepCharge is the ended step's charge (mAh).
StepFigures computeStepFigures(const LineList& lines, int timeFormat, double stepCharge,
                               bool constantCurrentDischarge);

}  // namespace vez
