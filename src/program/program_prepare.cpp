/*
 * Checks the program-wide fields, writes them into the station's requests and prepares a channel's
 * whole program for the device. Both public paths meet in applyProgramHeader: one passes the
 * editor's controls under the editing gate, the other the stored program. The requests are written
 * even when a field fails, so the returned result, not the requests, tells whether the test may
 * start.
 */
#include "program/program_prepare.h"

#include <cmath>

#include "core/number_text.h"
#include "program/groups.h"
#include "program/step_prepare.h"

namespace vez {
namespace {

// The three flags are optional, magnitude and yellowWhenValid. An empty limit is therefore valid
// and reads as notSet.
constexpr FieldRule kLimitVoltage{Quantity::Voltage, Bound::Voltage, true, false, true, ""};
constexpr FieldRule kChargeLimit{Quantity::Current, Bound::StepCurrent, true, false, true, ""};
// The magnitude flag lets the operator type the discharge limit with or without a minus.
constexpr FieldRule kDischargeLimit{Quantity::Current, Bound::StepCurrent, true, true, true, ""};
constexpr FieldRule kDuThreshold{Quantity::Voltage, Bound::DuThreshold, false, true, true, ""};
constexpr long long kMaxCycles = 9999998;

}  // namespace

bool applyProgramHeader(Station& station, int channel, const TestProgram& program,
                        HeaderMarks& marks) {
    LinkRequests& rq = station.requests;
    const int n = station.programSet.groupSize[channel];
    bool ok = true;
    // Records the mark and collects validity without stopping, so one pass marks all bad fields.
    auto take = [&](const FieldValue& f, FieldMark& mark) {
        mark = f.mark;
        ok = ok && f.valid;
        return f.value;
    };

    const auto cycles = parseInteger(program.cyclesText);
    // Empty text, 0 and 9999999 all fail here and send 0 cycles. The upper limit also keeps the
    // cast to int below from overflowing.
    const bool cyclesOk = cycles && *cycles >= 1 && *cycles <= kMaxCycles;
    rq.cycles[channel] = cyclesOk ? static_cast<int>(*cycles) : 0;
    marks.cycles = cyclesOk ? FieldMark::Window : FieldMark::Invalid;
    ok = ok && cyclesOk;

    // The voltage limits have no unit choice; unit 0 is volts.
    rq.voltageMin = take(readField(program.uMinText, 0, kLimitVoltage, n), marks.uMin);
    rq.voltageMax = take(readField(program.uMaxText, 0, kLimitVoltage, n), marks.uMax);
    rq.chargeCurrentMax =
        take(readField(program.iChMaxText, program.iChMaxUnit, kChargeLimit, n), marks.iChMax);
    const double dch = take(readField(program.iDchMaxText, program.iDchMaxUnit, kDischargeLimit, n),
                            marks.iDchMax);
    // notSet must pass through unchanged, since fabs could turn the marker into an ordinary
    // number. A typed -2 А is sent as 2.
    rq.dischargeCurrentMax = dch == notSet ? notSet : std::fabs(dch);
    if (program.duText.empty()) {
        // No threshold is no -dU step end at all: sent as not set, but the start waits for one.
        rq.voltageStep = notSet;
        marks.du = FieldMark::Invalid;
        ok = false;
    } else {
        // The sign is dropped after the check: -5 мВ passes as a magnitude of 0.005 and is sent as
        // 0.005.
        rq.voltageStep =
            std::fabs(take(readField(program.duText, program.duUnit, kDuThreshold, n), marks.du));
    }
    rq.dataPeriodCode = static_cast<std::uint8_t>(program.dataPeriod);
    rq.schemeMask = schemeMask(station.programSet);
    // A missing object name or result file blocks the start without setting any mark.
    return ok && !program.objectName.empty() &&
           !station.programSet.programs[channel].rawFileName.empty();
}

bool prepareProgramHeader(Station& station, int channel, HeaderMarks& marks) {
    marks = HeaderMarks{};
    if (!editingAllowed(station, channel)) return false;
    return applyProgramHeader(station, channel, station.editor.controls, marks);
}

namespace {

std::string invalidStepField(int s, const StepRowView& row) {
    const std::string step = "step " + std::to_string(s + 1);
    for (std::size_t k = 0; k < row.fields.size(); ++k) {
        if (row.fields[k].mark == FieldMark::Invalid) return step + " value " + std::to_string(k + 1);
    }
    if (row.currentRangeMark == FieldMark::Invalid) return step + " \"Диапазон I:\"";
    // No field of this row is marked when a list index is out of range or when the fault lies in a
    // pulse's second row, so only the step number is given.
    return step;
}

std::string invalidHeaderField(const HeaderMarks& m) {
    // The order here decides which field is named when several are invalid.
    const std::pair<FieldMark, const char*> fields[] = {
        {m.cycles, "Edit_ClkSt (cycles)"},   {m.uMin, "EditUObjMn (U min)"},
        {m.uMax, "EditUObjMx (U max)"},      {m.iChMax, "EditIChMx (charge current limit)"},
        {m.iDchMax, "EditIDChMx (discharge current limit)"}, {m.du, "EditdU (-dU)"}};
    for (const auto& [mark, name] : fields) {
        if (mark == FieldMark::Invalid) return name;
    }
    return {};
}

}  // namespace

ProgramCheck prepareProgram(Station& station, int channel) {
    // The group size read below depends on this, and the ranges and per-channel values depend on
    // the group size.
    computeGroups(station);
    TestProgram& program = station.programSet.programs[channel];
    const StepContext ctx{station.programSet.groupSize[channel], station.device.optionFlag, true,
                          &station.rangeRegister[channel]};
    ProgramCheck check;
    check.stepsValid = true;
    StepRows rows;
    for (int s = 0; s < kSteps; ++s) {
        // Steps must run in ascending order with shared rows, because a pulse fills the row after
        // its own. The result is kept in ok first, so an earlier failure does not skip the
        // evaluation.
        const bool ok = evaluateStep(program, s, ctx, station.deviceSteps[channel][s], rows);
        if (!ok && check.firstInvalid.empty()) check.firstInvalid = invalidStepField(s, rows[s]);
        check.stepsValid = check.stepsValid && ok;
        check.hasSteps = check.hasSteps || program.steps[s].typeIndex != 0;
    }
    HeaderMarks marks;
    check.headerValid = applyProgramHeader(station, channel, program, marks);
    if (check.firstInvalid.empty()) check.firstInvalid = invalidHeaderField(marks);
    // Reported last: an invalid field takes precedence over an empty program.
    if (check.firstInvalid.empty() && !check.hasSteps) check.firstInvalid = "no step (all \"Нет\")";
    return check;
}

}  // namespace vez
