#pragma once
// What each step type asks for: its three value fields, the label after them and
// the extra controls of its row.

#include <array>
#include <string_view>

#include "core/program_set.h"
#include "program/quantities.h"
#include "program/step_types.h"

namespace vez {

struct TypeRule {
    std::array<FieldRule, 3> fields;
    std::string_view label4 = {};  // after field 3
    bool minusDu = false;
    bool esr = false;
    bool currentRange = false;
};

const TypeRule& typeRule(StepType type);

// The next step's row while it carries the second half of a pulse.
const std::array<FieldRule, 3>& pulseSecondRowRules();

// True when the step before shows a pulse type on a visible selector: this row then
// carries the pulse's second half and has no type of its own.
bool isPulseSecondRow(const TestProgram& program, int stepIndex);

}  // namespace vez
