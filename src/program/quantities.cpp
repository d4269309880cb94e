/*
 * Turns the text of a value field into an SI number, a validity flag and a colour mark. readField
 * parses the text, scales it by the unit chosen for the rule's quantity and compares it with the
 * range for the rule's bound and group size. The unit tables are constant and nothing is kept
 * between calls.
 */
#include "program/quantities.h"

#include <cmath>

#include "core/live_state.h"
#include "core/number_text.h"

namespace vez {
namespace {

constexpr UnitList kNoUnits{{"", "", "", ""}, {0, 0, 0, 0}};
constexpr UnitList kCurrent{{"А", "мА", "мкА", ""}, {1, 1e-3, 1e-6, 0}};
constexpr UnitList kPower{{"Вт", "мВт", "мкВт", ""}, {1, 1e-3, 1e-6, 0}};
constexpr UnitList kVoltage{{"В", "мВ", "", ""}, {1, 1e-3, 0, 0}};
constexpr UnitList kResistance{{"Ом", "кОм", "МОм", ""}, {1, 1e3, 1e6, 0}};
constexpr UnitList kTime{{"с", "мин", "ч", "сут"}, {1, 60, 3600, 86400}};
constexpr UnitList kRateU{{"В/с", "мВ/с", "мкВ/с", "нВ/с"}, {1, 1e-3, 1e-6, 1e-9}};
constexpr UnitList kRateI{{"А/с", "мА/с", "мкА/с", "нА/с"}, {1, 1e-3, 1e-6, 1e-9}};
constexpr UnitList kRateP{{"Вт/с", "мВт/с", "мкВт/с", "нВт/с"}, {1, 1e-3, 1e-6, 1e-9}};
// Position 0 is мОм/с here, so the scale of 1 sits at position 1, unlike in the other lists with
// units.
constexpr UnitList kRateR{{"мОм/с", "Ом/с", "кОм/с", ""}, {1e-3, 1, 1e3, 0}};

// Texts that are not numbers count as this, which fails every lower bound.
constexpr double kUnreadable = -1e15;

}  // namespace

const UnitList& unitsOf(Quantity quantity) {
    switch (quantity) {
        case Quantity::Current:
            return kCurrent;
        case Quantity::Power:
            return kPower;
        case Quantity::Voltage:
            return kVoltage;
        case Quantity::Resistance:
            return kResistance;
        case Quantity::Time:
            return kTime;
        case Quantity::RateU:
            return kRateU;
        case Quantity::RateI:
            return kRateI;
        case Quantity::RateP:
            return kRateP;
        case Quantity::RateR:
            return kRateR;
        case Quantity::None:
            break;
    }
    return kNoUnits;
}

std::string_view unitName(Quantity quantity, int unitIndex) {
    if (unitIndex < 0 || unitIndex > 3) return {};
    return unitsOf(quantity).names[static_cast<std::size_t>(unitIndex)];
}

Range rangeOf(Bound bound, int groupSize) {
    const double n = groupSize;
    switch (bound) {
        case Bound::StepCurrent:
            return {2.4999e-6 * n, 2.50000001 * n};
        case Bound::StepPower:
            return {1e-5 * n, 11.2500001 * n};
        case Bound::Resistance:
            return {0.99999999 / n, 1000000.01 / n};
        case Bound::Duration:
            return {0.19999999, 28147497};
        case Bound::Voltage:
            return {-4.5000001, 4.50000001};
        case Bound::VoltageFromZero:
            return {0, 4.50000001};
        case Bound::CrEndVoltage:
            return {0.09999999, 4.50000001};
        case Bound::EndCurrentFromZero:
            return {0, 2.50000001 * n};
        case Bound::SignedCurrent:
            return {-(2.50000001 * n), 2.50000001 * n};
        case Bound::SignedPower:
            return {-(11.2500001 * n), 11.2500001 * n};
        case Bound::DuThreshold:
            return {0.00199999, 1.00000001};
        case Bound::Any:
            break;
    }
    return {-HUGE_VAL, HUGE_VAL};
}

bool inRange(double value, Bound bound, int groupSize) {
    const Range r = rangeOf(bound, groupSize);
    // Both ends are included; a NaN fails both comparisons and is rejected.
    return value >= r.lo && value <= r.hi;
}

FieldValue readField(std::string_view text, int unitIndex, const FieldRule& rule, int groupSize) {
    // Comes before the unit check, so an empty optional field is valid even with an unusable unit
    // index.
    if (rule.optional && text.empty()) return {notSet, true, FieldMark::Optional};
    const double number = parseNumber(text).value_or(kUnreadable);
    // The index is tested before it is used on the four-entry table; a scale of 0 then rejects an
    // empty position.
    const bool unitOk = unitIndex >= 0 && unitIndex <= 3 &&
                        unitsOf(rule.quantity).scales[static_cast<std::size_t>(unitIndex)] != 0;
    // For a current, 500 with unit 1 gives 500 * 1e-3 = 0.5 A.
    const double value = unitOk ? number * unitsOf(rule.quantity).scales[unitIndex] : 0.0;
    // The separate test for kUnreadable is needed because Bound::Any has no lower limit to stop
    // it. A magnitude rule affects only the comparison: the returned value keeps its sign.
    const bool valid = unitOk && number != kUnreadable &&
                       inRange(rule.magnitude ? std::fabs(value) : value, rule.bound, groupSize);
    if (!valid) return {};
    return {value, true, rule.yellowWhenValid ? FieldMark::Optional : FieldMark::Window};
}

}  // namespace vez
