#pragma once
// The CLK side of point processing: the step line when a step ends and the cycle
// line when a cycle ends, with the jump resistances and the cycle's averages.

#include <string>
#include <string_view>

#include "core/station.h"
#include "recording/step_figures.h"

namespace vez {

// `last` is the ended step's last RAW line; newCodes and newMode belong to the
// point that begins the next step.
void recordStepEnd(Station& station, int channel, std::string_view last, const StepFigures& figures,
                   EsrCodes newCodes, std::uint8_t newMode);

// `last` is the ended cycle's last RAW line.
void recordCycleEnd(Station& station, int channel, std::string_view last);

// EFq and EFe: one decimal, right-aligned in 6.
std::string formatPercent(double value);

}  // namespace vez
