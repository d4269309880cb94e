/*
 * Puts a program row into one line of text: step number, type name, then the typed values joined
 * by phrases that depend on the type. The type's field rules supply the quantities, and through
 * them the unit names. describeStep reads only the program, while stepText returns what an earlier
 * preparation stored.
 */
#include "program/step_text.h"

#include "program/choice_lists.h"
#include "program/text_format.h"
#include "program/type_rules.h"

namespace vez {
namespace {

struct RowTexts {
    std::string v1, v2, v3;  // value + unit, as shown
    // Kept apart because v2 includes the unit and so is not empty when nothing was typed.
    bool v2Empty;
};

RowTexts rowTexts(const ProgramStep& st, const std::array<FieldRule, 3>& rules) {
    auto piece = [&](const std::string& text, Quantity q, int unit) {
        // The text is not parsed, so an invalid entry appears as typed. Number and unit are joined
        // without a space.
        return text + std::string(unitName(q, unit));
    };
    return {piece(st.value1Text, rules[0].quantity, st.unit1),
            piece(st.value2Text, rules[1].quantity, st.unit2),
            piece(st.value3Text, rules[2].quantity, st.unit3), st.value2Text.empty()};
}

std::string endPart(const RowTexts& r) {
    // Without a second value only the duration ends the step: "в течение 10мин". With one, either
    // condition does: "до 4.2В или 10мин".
    return r.v2Empty ? "в течение " + r.v3 : "до " + r.v2 + " или " + r.v3;
}

std::string esrPart(const ProgramStep& st) {
    if (st.esrPeriod == 0) return " ESR: Не измер.";
    return " Период ESR: " + std::string(entryOf(kEsrPeriodNames, st.esrPeriod)) +
           ". Длительность ESR: " + std::string(entryOf(kEsrDurationNames, st.esrDuration)) + ".";
}

std::string duPart(const TestProgram& program, const ProgramStep& st) {
    // Both results end with the full stop, so the caller adds none.
    if (!st.minusDu) return ".";
    return " или -dU " + program.duText + std::string(entryOf(kDuUnits, program.duUnit)) + ".";
}

}  // namespace

std::string describeStep(const TestProgram& program, int s) {
    const ProgramStep& st = program.steps[s];
    const StepType type = stepTypeAt(s, st.typeIndex);
    // A second row is already described in its pulse's line.
    if (type == StepType::None || isPulseSecondRow(program, s)) return {};
    const RowTexts r = rowTexts(st, typeRule(type).fields);
    // Index 4 is written as 5, padded to two characters.
    std::string text = padLeft(std::to_string(s + 1), 2) + " " + std::string(stepTypeName(type));
    switch (type) {
        case StepType::ChargeCC:
        case StepType::ChargeCP:
            return text + " " + r.v1 + " " + endPart(r) + duPart(program, st) + esrPart(st);
        case StepType::TopUpCV:
        case StepType::FinalDischargeCV:
            return text + " " + r.v1 + " " + endPart(r) + ".";
        case StepType::DischargeCC:
        case StepType::DischargeCP:
        case StepType::DischargeCR:
            return text + " " + r.v1 + " " + endPart(r) + "." + esrPart(st);
        case StepType::Rest:
            return text + " в течение " + r.v1 + ".";
        case StepType::SweepU:
        case StepType::SweepI:
        case StepType::SweepP:
        case StepType::SweepR:
            // Sweep fields are the rate, the start and the end, in that order.
            text += " " + r.v1 + " от " + r.v2 + " до " + r.v3 + ".";
            return type == StepType::SweepU ? text : text + esrPart(st);
        case StepType::PulseI:
        case StepType::PulseP:
        case StepType::PulseR: {
            // A pulse line spans two rows, so the row after s must exist; its values need the
            // second-row rules to get the right units.
            const RowTexts next = rowTexts(program.steps[s + 1], pulseSecondRowRules());
            // The second row's first field is its duration; its end part starts at field 2.
            return text + " " + r.v1 + " на " + r.v2 + " и " + r.v3 + " на " + next.v1 + " " +
                   endPart(next) + ".";
        }
        case StepType::RecorderU:
            return text + " " + endPart(r) + ".";
        case StepType::None:
            break;
    }
    return {};
}

// Returns a reference into the station; its content changes when the step is prepared again.
const std::string& stepText(const Station& station, int channel, int stepIndex) {
    return station.deviceSteps[channel][stepIndex].text;
}

}  // namespace vez
