#pragma once
// Reading a typed value field: the number, its unit, its range and the mark the
// editor colours it with.

#include <array>
#include <string_view>

namespace vez {

// Field colours: window colour, yellow (optional and empty, or a value the operator
// should look at twice) and light red (invalid).
enum class FieldMark { Window, Optional, Invalid };

enum class Quantity {
    None,  // the field is hidden
    Current,
    Power,
    Voltage,
    Resistance,
    Time,
    RateU,
    RateI,
    RateP,
    RateR
};

// Four unit positions; a scale of 0 marks an empty position that makes the field invalid.
struct UnitList {
    std::array<std::string_view, 4> names;
    std::array<double, 4> scales;
};
const UnitList& unitsOf(Quantity quantity);
std::string_view unitName(Quantity quantity, int unitIndex);

// Value ranges. The ranges of currents, powers and resistances grow (or, for
// resistance, shrink) with the number of channels working in parallel.
enum class Bound {
    Any,
    StepCurrent,
    StepPower,
    Resistance,
    Duration,
    Voltage,
    VoltageFromZero,
    CrEndVoltage,
    EndCurrentFromZero,
    SignedCurrent,
    SignedPower,
    DuThreshold
};
struct Range {
    double lo, hi;
};
Range rangeOf(Bound bound, int groupSize);
bool inRange(double value, Bound bound, int groupSize);

struct FieldRule {
    Quantity quantity = Quantity::None;
    Bound bound = Bound::Any;
    bool optional = false;         // empty text is valid and reads as notSet
    bool magnitude = false;        // the range applies to abs(value)
    bool yellowWhenValid = false;  // a valid value is still shown yellow
    std::string_view label;        // the label before the field
};

struct FieldValue {
    double value = 0.0;  // SI; 0 when invalid, notSet when optional and empty
    bool valid = false;
    FieldMark mark = FieldMark::Invalid;
};

FieldValue readField(std::string_view text, int unitIndex, const FieldRule& rule, int groupSize);

}  // namespace vez
