/*
 * Translates a step's position and list index into its type, code and name. Three positions have a
 * shorter type list, so an index has a meaning only together with its position.
 */
#include "program/step_types.h"

#include "program/choice_lists.h"

namespace vez {

// Indexes count from 0: these are steps 3, 45 and 48.
bool isLastOfGroup(int stepIndex) { return stepIndex == 2 || stepIndex == 44 || stepIndex == 47; }

int typeListSize(int stepIndex) {
    return isLastOfGroup(stepIndex) ? kShortTypeListSize : kStepTypeCount;
}

bool isKnownTypeIndex(int stepIndex, int typeIndex) {
    return typeIndex >= 0 && typeIndex < typeListSize(stepIndex);
}

StepType stepTypeAt(int stepIndex, int typeIndex) {
    if (!isKnownTypeIndex(stepIndex, typeIndex)) return StepType::None;
    // Must precede the cast, which would read the short list's last entry as the type with that
    // number.
    if (isLastOfGroup(stepIndex) && typeIndex == kShortTypeListSize - 1) return StepType::RecorderU;
    return static_cast<StepType>(typeIndex);
}

std::uint8_t stepTypeCode(int stepIndex, int typeIndex) {
    return static_cast<std::uint8_t>(stepTypeAt(stepIndex, typeIndex));
}

std::string_view stepTypeName(StepType type) {
    // The type's value is the table index, so the names must keep the order of the enum.
    return kStepTypeNames[static_cast<std::size_t>(type)];
}

std::string_view stepTypeName(int stepIndex, int typeIndex) {
    return stepTypeName(stepTypeAt(stepIndex, typeIndex));
}

bool isPulse(StepType type) {
    return type == StepType::PulseI || type == StepType::PulseP || type == StepType::PulseR;
}

}  // namespace vez
