#pragma once
// Automatic calibration of a channel's voltage sensors and the current sensors and setters
// of its eight ranges (analyzer modes 80..135), as a table of steps.

#include <optional>
#include <vector>

#include "service/procedure.h"

namespace vez {

// The 79 steps of one channel and the 56 progress labels of GroupB_ClMd.
const Procedure& calibrationProcedure();

// Once a second, before the verification step.
void calibrationStep(Station& station);

}  // namespace vez
