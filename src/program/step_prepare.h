#pragma once
// The device form of a step: its numbers in SI units, divided among the channels
// that work in parallel, together with the marks and layout of its editor row.

#include <cstdint>

#include "core/station.h"
#include "program/step_view.h"

namespace vez {

struct StepContext {
    int groupSize = 1;
    bool optionFlag = true;                 // the analyzer offers the shortest ESR durations
    bool enabled = true;                    // editing allowed: the row's controls accept input
    std::uint8_t* rangeRegister = nullptr;  // written by the "Развертка R" resolution check
};

// Prepares step s of the program: fills out, rows[s] (and rows[s + 1] for a pulse)
// and clamps the step's ESR duration into the list offered. False when a field is
// invalid or a list index lies outside its list.
bool evaluateStep(TestProgram& program, int s, const StepContext& ctx, DeviceStep& out,
                  StepRows& rows);

// Step s of the selected channel from the editor's controls, under the editing
// gate: false whenever editing is not allowed. A slave channel's rows are hidden
// and its device form is emptied.
bool prepareStep(Station& station, int channel, int s, StepRows& rows);

}  // namespace vez
