#include "program/type_rules.h"

namespace vez {
namespace {

using Q = Quantity;
using B = Bound;

constexpr FieldRule kHidden{};
constexpr FieldRule kDuration{Q::Time, B::Duration, false, false, false, ""};
constexpr FieldRule kOrDuration{Q::Time, B::Duration, false, false, false, "или"};
constexpr FieldRule kOnDuration{Q::Time, B::Duration, false, false, false, "на"};
constexpr FieldRule kEndVoltage{Q::Voltage, B::Voltage, true, false, false, "до"};

constexpr FieldRule required(Q q, B b, std::string_view label = "") {
    return {q, b, false, false, false, label};
}
constexpr FieldRule magnitude(Q q, B b, std::string_view label = "") {
    return {q, b, false, true, false, label};
}
constexpr FieldRule optional(Q q, B b, std::string_view label) {
    return {q, b, true, false, false, label};
}
constexpr FieldRule markedAlways(Q q, B b, std::string_view label = "") {
    return {q, b, false, false, true, label};
}

constexpr std::array<TypeRule, kStepTypeCount> kRules = {{
    {{kHidden, kHidden, kHidden}, "", false, false, false},
    // Charges take the current as typed: a negative charge current is a mistake.
    {{required(Q::Current, B::StepCurrent), optional(Q::Voltage, B::VoltageFromZero, "до"),
      kOrDuration},
     "или",
     true,
     true,
     false},
    {{required(Q::Power, B::StepPower), optional(Q::Voltage, B::VoltageFromZero, "до"),
      kOrDuration},
     "или",
     true,
     true,
     false},
    {{markedAlways(Q::Voltage, B::VoltageFromZero),
      optional(Q::Current, B::EndCurrentFromZero, "до"), kOrDuration},
     "",
     false,
     false,
     false},
    {{magnitude(Q::Current, B::StepCurrent), kEndVoltage, kOrDuration}, "", false, true, false},
    {{magnitude(Q::Power, B::StepPower), kEndVoltage, kOrDuration}, "", false, true, false},
    {{required(Q::Resistance, B::Resistance), required(Q::Voltage, B::CrEndVoltage, "до"),
      kOrDuration},
     "",
     false,
     true,
     false},
    {{markedAlways(Q::Voltage, B::Voltage), optional(Q::Current, B::SignedCurrent, "до"),
      kOrDuration},
     "",
     false,
     false,
     false},
    {{kDuration, kHidden, kHidden}, "", false, false, false},
    {{required(Q::RateU, B::Any), markedAlways(Q::Voltage, B::Voltage, "от"),
      required(Q::Voltage, B::Voltage, "до")},
     "",
     false,
     false,
     true},
    {{required(Q::RateI, B::Any), required(Q::Current, B::SignedCurrent, "от"),
      required(Q::Current, B::SignedCurrent, "до")},
     "",
     false,
     true,
     false},
    {{required(Q::RateP, B::Any), required(Q::Power, B::SignedPower, "от"),
      required(Q::Power, B::SignedPower, "до")},
     "",
     false,
     true,
     false},
    {{required(Q::RateR, B::Any), required(Q::Resistance, B::Resistance, "от"),
      required(Q::Resistance, B::Resistance, "до")},
     "",
     false,
     true,
     false},
    {{magnitude(Q::Current, B::StepCurrent), kOnDuration,
      magnitude(Q::Current, B::StepCurrent, "и")},
     "",
     false,
     false,
     false},
    {{magnitude(Q::Power, B::StepPower), kOnDuration, magnitude(Q::Power, B::StepPower, "и")},
     "",
     false,
     false,
     false},
    {{required(Q::Resistance, B::Resistance), kOnDuration,
      required(Q::Resistance, B::Resistance, "и")},
     "",
     false,
     false,
     false},
    {{kHidden, kEndVoltage, kOrDuration}, "", false, false, false},
}};

constexpr std::array<FieldRule, 3> kPulseSecondRow = {kOnDuration, kEndVoltage, kOrDuration};

}  // namespace

const TypeRule& typeRule(StepType type) { return kRules[static_cast<std::size_t>(type)]; }

const std::array<FieldRule, 3>& pulseSecondRowRules() { return kPulseSecondRow; }

bool isPulseSecondRow(const TestProgram& program, int stepIndex) {
    // A run of pulse types pairs up from its start: head, second row, head, ...
    int run = 0;
    for (int s = stepIndex - 1; s >= 0 && isPulse(stepTypeAt(s, program.steps[s].typeIndex)); --s) {
        ++run;
    }
    return run % 2 == 1;
}

}  // namespace vez
