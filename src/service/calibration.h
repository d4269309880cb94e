#pragma once
// Automatic calibration of a channel's voltage sensors and the current sensors and setters
// of its eight ranges (analyzer modes 80..135), as a table of steps.

#include <optional>
#include <vector>

#include "service/procedure.h"

namespace vez {

// The 79 steps of one channel.
const Procedure& calibrationProcedure();
// The 56 progress labels of GroupB_ClMd in code order.
const std::vector<ProgressLabel>& calibrationLabels();

// Once a second, before the verification step.
void calibrationStep(Station& station);
std::optional<ProgressView> calibrationProgress(const Station& station);

}  // namespace vez
