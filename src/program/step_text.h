#pragma once
// The one-line Russian description of a step, as the result file headers list it.

#include <string>

#include "core/program_set.h"
#include "core/station.h"

namespace vez {

// Built from the row as the operator sees it: value texts exactly as typed and the
// texts of the chosen list entries. Empty for "Нет" and for a pulse's second row.
std::string describeStep(const TestProgram& program, int stepIndex);

// The text stored when the step was last prepared.
const std::string& stepText(const Station& station, int channel, int stepIndex);

}  // namespace vez
