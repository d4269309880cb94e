#pragma once
// What one step row of the editor shows after a refresh.

#include <array>
#include <string_view>

#include "core/device_step.h"
#include "program/quantities.h"

namespace vez {

struct ValueFieldView {
    bool visible = false;  // the field and its unit selector
    FieldMark mark = FieldMark::Window;
    std::array<std::string_view, 4> units{};  // unit selector items
};

struct StepRowView {
    bool visible = true;      // false: a slave channel's rows
    bool enabled = false;     // every control of the row
    bool typeVisible = true;  // hidden on a pulse's second row
    int typeItems = 17;
    std::array<std::string_view, 4> labels{};  // labels 1..4; an empty label is hidden
    std::array<ValueFieldView, 3> fields{};
    bool minusDuVisible = false;
    bool currentRangeVisible = false;  // with its label "Диапазон I:"
    FieldMark currentRangeMark = FieldMark::Window;
    bool esrVisible = false;  // the label "ESR:" and the period selector
    bool esrDurationVisible = false;
    int esrDurationItems = 16;
};

using StepRows = std::array<StepRowView, kSteps>;

}  // namespace vez
