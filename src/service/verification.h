#pragma once
// Automatic verification of a channel: ten voltage points from the supply and twenty-four
// current points the channel drives itself (analyzer modes 140..183), as a table of steps.

#include <optional>
#include <vector>

#include "service/procedure.h"

namespace vez {

// The 56 steps of one channel and the 44 progress labels of GroupB_VrfMd.
const Procedure& verificationProcedure();

// Once a second, right after the calibration step.
void verificationStep(Station& station);

}  // namespace vez
