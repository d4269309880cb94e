/*
 * Holds the table of fields, labels and extra controls for each step type, and decides which rows
 * are the second half of a pulse. Small constexpr builders make the rules, kRules gathers them at
 * compile time, and typeRule looks one up by the type's number. A pulse takes two rows: its head
 * follows its kRules entry, the row after it the rules from pulseSecondRowRules.
 */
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

// The builders differ in which of FieldRule's three flags they set: none here, the first in
// optional, the second in magnitude, the third in markedAlways.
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

constexpr TypeRule fields(FieldRule f1, FieldRule f2, FieldRule f3) { return {{f1, f2, f3}}; }

// Charges take the current as typed: a negative charge current is a mistake.
constexpr TypeRule charge(Q q, B b) {
    return {.fields = {required(q, b), optional(Q::Voltage, B::VoltageFromZero, "до"), kOrDuration},
            .label4 = "или",
            .minusDu = true,
            .esr = true};
}
// The end voltage is a parameter because DischargeCR requires one with its own bound, while the
// other two take the optional kEndVoltage.
constexpr TypeRule discharge(FieldRule level, FieldRule endVoltage) {
    return {.fields = {level, endVoltage, kOrDuration}, .esr = true};
}
constexpr TypeRule sweep(Q rate, Q q, B b) {
    return {.fields = {required(rate, B::Any), required(q, b, "от"), required(q, b, "до")},
            .esr = true};
}
// Reads as first level, its time, second level; the second level's time and the end conditions
// stand in kPulseSecondRow.
constexpr TypeRule pulse(FieldRule first, FieldRule second) {
    return fields(first, kOnDuration, second);
}

// Indexed by the value of StepType, so the entries must keep the enum's order: a swapped pair
// would still compile and give both types the wrong fields.
constexpr std::array<TypeRule, kStepTypeCount> kRules = {
    fields(kHidden, kHidden, kHidden),
    charge(Q::Current, B::StepCurrent),
    charge(Q::Power, B::StepPower),
    fields(markedAlways(Q::Voltage, B::VoltageFromZero),
           optional(Q::Current, B::EndCurrentFromZero, "до"), kOrDuration),
    discharge(magnitude(Q::Current, B::StepCurrent), kEndVoltage),
    discharge(magnitude(Q::Power, B::StepPower), kEndVoltage),
    discharge(required(Q::Resistance, B::Resistance), required(Q::Voltage, B::CrEndVoltage, "до")),
    fields(markedAlways(Q::Voltage, B::Voltage), optional(Q::Current, B::SignedCurrent, "до"),
           kOrDuration),
    fields(kDuration, kHidden, kHidden),
    // The start voltage is shown yellow, and the sweep chooses no range of its own.
    {.fields = {required(Q::RateU, B::Any), markedAlways(Q::Voltage, B::Voltage, "от"),
                required(Q::Voltage, B::Voltage, "до")},
     .currentRange = true},
    sweep(Q::RateI, Q::Current, B::SignedCurrent),
    sweep(Q::RateP, Q::Power, B::SignedPower),
    sweep(Q::RateR, Q::Resistance, B::Resistance),
    pulse(magnitude(Q::Current, B::StepCurrent), magnitude(Q::Current, B::StepCurrent, "и")),
    pulse(magnitude(Q::Power, B::StepPower), magnitude(Q::Power, B::StepPower, "и")),
    pulse(required(Q::Resistance, B::Resistance), required(Q::Resistance, B::Resistance, "и")),
    fields(kHidden, kEndVoltage, kOrDuration),
};

constexpr std::array<FieldRule, 3> kPulseSecondRow = {kOnDuration, kEndVoltage, kOrDuration};

}  // namespace

// There is no range check: type must be one of the enumerators, 0 to 16.
const TypeRule& typeRule(StepType type) { return kRules[static_cast<std::size_t>(type)]; }

const std::array<FieldRule, 3>& pulseSecondRowRules() { return kPulseSecondRow; }

bool isPulseSecondRow(const TestProgram& program, int stepIndex) {
    // A run of pulse types pairs up from its start: head, second row, head, ...
    int run = 0;
    for (int s = stepIndex - 1; s >= 0 && isPulse(stepTypeAt(s, program.steps[s].typeIndex)); --s) {
        ++run;
    }
    // Parity decides, not just the type of the step before, since a second row may itself have a
    // pulse type stored. With pulses in steps 4, 5 and 6 but not in 3, the runs are 0, 1 and 2: 4
    // is a head, 5 its second row, 6 a new head.
    return run % 2 == 1;
}

}  // namespace vez
