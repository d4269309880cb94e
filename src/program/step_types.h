#pragma once
// Step types and the two type lists: the last step of each group (3, 45, 48)
// cannot hold a pulse, which needs the next row, so its list lacks the pulse types.

#include <cstdint>
#include <string_view>

namespace vez {

enum class StepType : std::uint8_t {
    None = 0,
    ChargeCC,
    ChargeCP,
    TopUpCV,
    DischargeCC,
    DischargeCP,
    DischargeCR,
    FinalDischargeCV,
    Rest,
    SweepU,
    SweepI,
    SweepP,
    SweepR,
    PulseI,
    PulseP,
    PulseR,
    RecorderU
};

inline constexpr int kStepTypeCount = 17;
inline constexpr int kShortTypeListSize = 14;

// Step indexes are 0..47 throughout.
bool isLastOfGroup(int stepIndex);
int typeListSize(int stepIndex);

// An index outside the step's list maps to StepType::None.
StepType stepTypeAt(int stepIndex, int typeIndex);
bool isKnownTypeIndex(int stepIndex, int typeIndex);
std::uint8_t stepTypeCode(int stepIndex, int typeIndex);
std::string_view stepTypeName(int stepIndex, int typeIndex);
std::string_view stepTypeName(StepType type);

bool isPulse(StepType type);

}  // namespace vez
