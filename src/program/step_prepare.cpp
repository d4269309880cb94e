/*
 * Builds the device form of a step together with the view of its editor row. evaluateStep reads
 * the fields by the type's rule, converts them to per-channel numbers, adds the options and then
 * stores the description. Row carries the values and the overall validity through these stages, so
 * a later stage can still reject a field that was read as valid. prepareStep runs the same work on
 * the editor's controls for one channel.
 */
#include "program/step_prepare.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "link/value_encoders.h"
#include "program/groups.h"
#include "program/step_text.h"
#include "program/type_rules.h"

namespace vez {
namespace {

struct Row {
    std::array<FieldValue, 3> v{};
    bool ok = true;
};

Row readRow(const ProgramStep& st, const std::array<FieldRule, 3>& rules, int n, StepRowView& view,
            std::string_view label1) {
    const std::array<const std::string*, 3> texts{&st.value1Text, &st.value2Text, &st.value3Text};
    const std::array<int, 3> units{st.unit1, st.unit2, st.unit3};
    Row row;
    view.labels[0] = label1;
    for (std::size_t i = 0; i < 3; ++i) {
        const FieldRule& rule = rules[i];
        if (i > 0) view.labels[i] = rule.label;
        // A hidden field keeps the value 0 and does not count against the row.
        if (rule.quantity == Quantity::None) continue;
        row.v[i] = readField(*texts[i], units[i], rule, n);
        view.fields[i] = {true, row.v[i].mark, unitsOf(rule.quantity).names};
        row.ok = row.ok && row.v[i].valid;
    }
    return row;
}

// Value, mark and row validity change together, so a rejected number is not left behind as if it
// were good.
void markInvalid(Row& row, StepRowView& view, std::size_t field) {
    row.v[field] = FieldValue{};
    view.fields[field].mark = FieldMark::Invalid;
    row.ok = false;
}

// The time a sweep takes, before the group scaling. A zero rate leaves 0 and a
// negative one gives a negative time: both fail the duration range, which marks the rate.
double sweepTime(Row& row, StepRowView& view, double span) {
    // Field 1 holds the rate. From 1 to 3 V at 0.5 V/s the span is 2 and the time 4 s. Equal ends
    // give a time of 0, so they also mark the rate.
    const double rate = row.v[0].value;
    const double t = rate != 0 ? span / rate : 0.0;
    if (inRange(t, Bound::Duration, 1)) return t;
    markInvalid(row, view, 0);
    return 0.0;
}

// The analyzer sends a resistance as a conductance code; far apart ends of a
// sweep leave one of them with too few counts to be worth sweeping.
bool resolvesFinely(double p1, double p2, std::uint8_t& rangeRegister) {
    const bool firstChooses = std::fabs(p1) < std::fabs(p2);
    // The end with the smaller magnitude picks the range, and this call must come first: the other
    // end is then encoded in the range left in the register.
    const int chosen = encodeResistanceAuto(rangeRegister, firstChooses ? p1 : p2);
    const int other = encodeResistanceInRange(rangeRegister, firstChooses ? p2 : p1);
    // Only the size of the codes counts, so the negative resistances passed by the sweep are fine.
    return std::abs(chosen) >= 640 && std::abs(other) >= 640;
}

// notSet must not be divided, or it would become an ordinary number and be sent as a limit.
double perChannel(double v, int n) { return v == notSet ? notSet : v / n; }

void fillPulseSecondRow(TestProgram& program, int s, const StepContext& ctx, DeviceStep& out,
                        StepRows& rows, Row& row) {
    // The pulse owns the next row too, so s must not be the last step.
    StepRowView& next = rows[s + 1];
    // Reset here because evaluateStep returns early for a second row and leaves its view alone.
    next = StepRowView{};
    next.enabled = ctx.enabled;
    next.typeVisible = false;
    next.typeItems = typeListSize(s + 1);
    const Row second =
        readRow(program.steps[s + 1], pulseSecondRowRules(), ctx.groupSize, next, "на");
    out.p4 = second.v[0].value;
    out.p5 = second.v[1].value;
    out.p6 = second.v[2].value;
    // The second row has no result of its own; its faults fail the pulse step.
    row.ok = row.ok && second.ok;
}

// Totals typed for the group become values for one channel. With 4 parallel channels, 2 A becomes
// 0.5 A each, and 10 Ohm becomes 40 Ohm each. Voltages and times are not scaled.
void fillNumbers(StepType type, TestProgram& program, int s, const StepContext& ctx,
                 DeviceStep& out, StepRows& rows, Row& row) {
    StepRowView& view = rows[s];
    const int n = ctx.groupSize;
    const double v0 = row.v[0].value, v1 = row.v[1].value, v2 = row.v[2].value;
    auto numbers = [&out](double p1, double p2, double p3) {
        out.p1 = p1;
        out.p2 = p2;
        out.p3 = p3;
    };
    switch (type) {
        case StepType::ChargeCC:
        case StepType::ChargeCP:
            numbers(v0 / n, v1, v2);
            break;
        case StepType::TopUpCV:
            numbers(v0, perChannel(v1, n), v2);
            break;
        case StepType::DischargeCC:
        case StepType::DischargeCP:
            // Discharge is sent as negative whichever sign was typed: both 2 and -2 give -0.5 for
            // a group of 4.
            numbers(-std::fabs(v0) / n, v1, v2);
            break;
        case StepType::DischargeCR:
            numbers(v0 * n, v1, v2);
            break;
        case StepType::FinalDischargeCV:
            // The end current follows the same sign rule, but an empty one must stay notSet.
            numbers(v0, v1 == notSet ? notSet : -std::fabs(v1 / n), v2);
            break;
        case StepType::Rest:
            out.p3 = v0;
            break;
        case StepType::SweepU:
            numbers(v1, v2, sweepTime(row, view, std::fabs(v1 - v2)));
            break;
        case StepType::SweepI:
        case StepType::SweepP:
            numbers(v1 / n, v2 / n, 0.0);
            // The span is per channel while the rate is for the whole group, so the time is
            // multiplied back. From 0 to 4 A at 0.01 A/s with 4 channels, the span is 1 A, the
            // quotient 100 s and the result 400 s.
            out.p3 = n * sweepTime(row, view, std::fabs(out.p1 - out.p2));
            break;
        case StepType::SweepR:
            numbers(-(v1 * n), -(v2 * n), 0.0);
            // Resistances were multiplied by n, so here the time is divided. From 10 to 20 Ohm at
            // 1 Ohm/s with 2 channels, the span is 20 Ohm and the time 20 / 2 = 10 s.
            out.p3 = sweepTime(row, view, std::fabs(out.p1 - out.p2)) / n;
            // An invalid end reads as 0, which is no resistance to encode, so the check waits
            // until both ends are valid.
            if (row.v[1].valid && row.v[2].valid &&
                !resolvesFinely(out.p1, out.p2, *ctx.rangeRegister)) {
                markInvalid(row, view, 2);
                out.p2 = 0.0;
            }
            break;
        case StepType::PulseI:
        case StepType::PulseP:
            // The field order changes here: the first level goes to p1, the second level, from
            // field 3, to p2, and the first level's duration, from field 2, to p3.
            numbers(v0 / n, v2 / n, v1);
            fillPulseSecondRow(program, s, ctx, out, rows, row);
            break;
        case StepType::PulseR:
            numbers(v0 * n, v2 * n, v1);
            fillPulseSecondRow(program, s, ctx, out, rows, row);
            break;
        case StepType::RecorderU:
            numbers(0.0, v1, v2);
            break;
        case StepType::None:
            break;
    }
}

void fillOptions(const TypeRule& rule, ProgramStep& st, const StepContext& ctx, DeviceStep& out,
                 StepRowView& view, Row& row) {
    const bool rangeKnown = st.currentRange >= 0 && st.currentRange <= 7;
    // Filled for each type, even where the row shows no range choice; an unknown index is sent as
    // 0.
    out.currentRange = rangeKnown ? static_cast<std::uint8_t>(st.currentRange) : 0;
    if (rule.currentRange) {
        view.currentRangeVisible = true;
        view.currentRangeMark = rangeKnown ? FieldMark::Optional : FieldMark::Invalid;
        row.ok = row.ok && rangeKnown;
    }
    if (rule.minusDu) {
        view.minusDuVisible = true;
        out.minusDu = st.minusDu;
    }
    if (!rule.esr) return;
    view.esrVisible = true;
    view.esrDurationItems = esrDurationListSize(ctx.groupSize, ctx.optionFlag);
    // A shorter list keeps the chosen position where it can, else its last entry.
    st.esrDuration = std::clamp(st.esrDuration, 0, view.esrDurationItems - 1);
    // Period 0 means no ESR measurement, so the duration is hidden, though both codes are still
    // filled in.
    view.esrDurationVisible = st.esrPeriod != 0;
    if (st.esrPeriod < 0 || st.esrPeriod > 15) {
        row.ok = false;
        return;
    }
    out.esrPeriodCode = static_cast<std::uint8_t>(st.esrPeriod);
    // The code runs against the list: position 0 gives 15 and position 3 gives 12. The clamp above
    // has already made the position non-negative.
    out.esrDurationCode = static_cast<std::uint8_t>(15 - st.esrDuration);
}

}  // namespace

bool evaluateStep(TestProgram& program, int s, const StepContext& ctx, DeviceStep& out,
                  StepRows& rows) {
    // Cleared first, so each early return leaves no numbers from an earlier type.
    out = DeviceStep{};
    // Correct only if the pulse before it was evaluated into the same rows; that call also
    // reported this row's faults.
    if (isPulseSecondRow(program, s)) return true;  // its pulse filled the row
    StepRowView& view = rows[s];
    view = StepRowView{};
    view.enabled = ctx.enabled;
    view.typeItems = typeListSize(s);
    ProgramStep& st = program.steps[s];
    const StepType type = stepTypeAt(s, st.typeIndex);
    out.typeCode = static_cast<std::uint8_t>(type);
    // An index outside the list also maps to None, so the index is checked again to tell it from a
    // real "Нет".
    if (type == StepType::None) return isKnownTypeIndex(s, st.typeIndex);
    const TypeRule& rule = typeRule(type);
    Row row = readRow(st, rule.fields, ctx.groupSize, view, "");
    view.labels[3] = rule.label4;
    fillNumbers(type, program, s, ctx, out, rows, row);
    fillOptions(rule, st, ctx, out, view, row);
    // Must follow fillOptions, which may clamp the ESR duration that the text names.
    out.text = describeStep(program, s);
    return row.ok;
}

bool prepareStep(Station& station, int channel, int s, StepRows& rows) {
    DeviceStep& out = station.deviceSteps[channel][s];
    const ProgramSet& set = station.programSet;
    if (!set.programs[channel].master) {
        // A slave runs its master's program: nothing of its own is shown or sent.
        out = DeviceStep{};
        rows[s] = StepRowView{};
        rows[s].visible = false;
        return false;
    }
    const bool allowed = editingAllowed(station, channel);
    const StepContext ctx{set.groupSize[channel], station.device.optionFlag, allowed,
                          &station.rangeRegister[channel]};
    // evaluateStep stands first so that it runs even when editing is not allowed: the row and the
    // device form are refreshed, but the result is false.
    return evaluateStep(station.editor.controls, s, ctx, out, rows) && allowed;
}

}  // namespace vez
