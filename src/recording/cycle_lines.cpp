/*
 * Closes steps and cycles on the CLK side: it derives their figures and puts the resulting lines
 * into both the view and the file. recordStepEnd adds to the sums, counts and time in
 * ChannelRecording, and recordCycleEnd turns those into averages, leakage and efficiencies, so a
 * cycle's last step has to be recorded before the cycle is ended. The end voltage, end current and
 * ESR codes of one step are carried there to the next call. Neither function resets the sums.
 */
#include "recording/cycle_lines.h"

#include <algorithm>
#include <cmath>

#include "core/number_text.h"
#include "program/text_format.h"
#include "recording/raw_columns.h"
#include "recording/result_files.h"
#include "recording/save_rule.h"
#include "recording/time_field.h"

namespace vez {
namespace {

constexpr double kMinResistance = 9.9e-6;   // ohm: smaller ESR figures are not counted
constexpr double kMinCapacitance = 9.9e-7;  // F

// Steps that begin at no defined current give no jump resistance.
bool beginsWithoutJump(std::uint8_t mode) {
    return mode == 0 || mode == 14 || mode == 22 || mode == 15 || mode == 21 ||
           (mode >= 25 && mode <= 28);
}

// Sum and count move together, so a step without a figure does not pull the average down: 0.02, 0
// and 0.04 ohm average to 0.03, not 0.02.
void addIfAbove(double value, double threshold, double& sum, int& count) {
    if (value > threshold) {
        sum += value;
        ++count;
    }
}

double average(double sum, int count) { return count != 0 ? sum / count : 0.0; }

std::string_view lastLine(const LineList& lines) {
    return lines.empty() ? std::string_view{} : std::string_view(lines.back());
}

}  // namespace

std::string formatPercent(double value) {
    // -0 (no discharge at all) is written as 0.
    return padLeft(fixedText(value == 0 ? 0.0 : value, 1), 6);
}

// The carried state advances on every call, even when no line is saved, because the next step's
// jump and the cycle's averages depend on it.
void recordStepEnd(Station& station, int channel, std::string_view last, const StepFigures& figures,
                   EsrCodes newCodes, std::uint8_t newMode) {
    const auto c = static_cast<std::size_t>(channel);
    ChannelRecording& rec = station.recording[c];
    const TestProgram& program = station.programSet.programs[c];

    // The previous step's end current without its ESR duty factor.
    rec.prevStepEndCurrent /= esrDutyFactor(rec.previousCodes.period, rec.previousCodes.pulse);
    // On entry previousCodes belong to the step whose end current is held, and currentCodes to the
    // step now ending. The division above therefore has to precede this shift.
    rec.previousCodes = rec.currentCodes;
    rec.currentCodes = newCodes;
    // The jump runs from the previous step's end to this step's start. With currents in mA, 3.70 V
    // at 0 mA followed by 3.75 V at 500 mA gives 0.05 / 500 * 1000 = 0.1 ohm. A rising current
    // yields ESRc, a falling one ESRd.
    const double jump = figures.startCurrent - rec.prevStepEndCurrent;
    const double resistance =
        jump != 0 ? std::fabs((figures.startVoltage - rec.prevStepEndVoltage) / jump * 1000) : 0.0;
    double esrc = jump > 0 ? resistance : 0.0;
    double esrd = jump < 0 ? resistance : 0.0;
    // Tests the mode of the step now ending; newMode belongs to the next step and may be stored
    // only afterwards.
    if (beginsWithoutJump(rec.stepStartMode)) esrc = esrd = 0.0;
    rec.stepStartMode = newMode;

    const std::string line = std::string(last.substr(0, 37)) + " " + formatCompact6(figures.esra) +
                             " " + formatCompact8(rec.stepCharge) + " " +
                             formatCompact8(rec.stepEnergy) + " " +
                             formatCompact7(figures.capacitance) + " " + formatCompact6(esrc) +
                             " " + formatCompact6(esrd);
    LineList& clk = station.views.clk[c];
    if (program.cycleFileMode == 0 && rec.saveCycle) {
        // A blank line separates cycles. It goes to the view and the file alike, so their lines
        // keep matching.
        if (columnText(lastLine(clk), kCycleColumn) != columnText(line, kCycleColumn)) {
            clk.emplace_back();
            appendClkLine(station, channel, "", ClkLine::Other);
        }
        clk.push_back(line);
        appendClkLine(station, channel, line, ClkLine::Step);
    }
    // Replaced only now, since the jump above needed the old values. The current is kept as read;
    // the next call takes out its duty factor.
    rec.prevStepEndVoltage = readNumber(last, kVoltageColumn).value_or(0.0);
    rec.prevStepEndCurrent = readNumber(last, kCurrentColumn).value_or(0.0);

    rec.cycleTime += figures.hours;
    addIfAbove(figures.esra, kMinResistance, rec.esraSum, rec.esraCount);
    addIfAbove(figures.capacitance, kMinCapacitance, rec.capSum, rec.capCount);
    addIfAbove(esrc, kMinResistance, rec.esrcSum, rec.esrcCount);
    addIfAbove(esrd, kMinResistance, rec.esrdSum, rec.esrdCount);
}

void recordCycleEnd(Station& station, int channel, std::string_view last) {
    const auto c = static_cast<std::size_t>(channel);
    ChannelRecording& rec = station.recording[c];
    const TestProgram& program = station.programSet.programs[c];

    // The averages overwrite the sums in place, so a second call for the same cycle would divide
    // them again.
    rec.esraSum = average(rec.esraSum, rec.esraCount);
    rec.capSum = average(rec.capSum, rec.capCount);
    rec.esrcSum = average(rec.esrcSum, rec.esrcCount);
    rec.esrdSum = average(rec.esrdSum, rec.esrdCount);
    // Discharge is counted as negative, so the sum is the charge not returned: 1000 mAh in and
    // -990 out over 20 hours give 0.5 mA.
    const double leakage = rec.cycleTime != 0 ? (rec.chargeIn + rec.chargeOut) / rec.cycleTime : 0;
    const auto efficiency = [](double out, double in) {
        // -950 out of 1000 gives 95.0; no input gives 0. The clamp holds the text to five
        // characters, so the width of 6 leaves a separating space.
        return std::clamp(in != 0 ? -out / in * 100 : 0.0, -99.9, 999.9);
    };
    // The cycle chart finds these figures by fixed column, so their order and widths must not
    // change. cycleTime is in hours, hence the 3600.
    const std::string line =
        std::string(columnText(last, kCycleColumn)) + std::string(kGeneralMark) +
        formatTimeField(rec.cycleTime * 3600, program.timeFormat) +
        std::string(columnText(last, {22, 15})) + " " + formatCompact6(rec.esraSum) + " " +
        formatCompact8(rec.chargeOut) + " " + formatCompact8(rec.energyOut) + " " +
        formatCompact7(rec.capSum) + " " + formatCompact6(rec.esrcSum) + " " +
        formatCompact6(rec.esrdSum) + " " + formatCompact7(leakage) +
        formatPercent(efficiency(rec.chargeOut, rec.chargeIn)) +
        formatPercent(efficiency(rec.energyOut, rec.energyIn));

    LineList& clk = station.views.clk[c];
    const std::string_view previous = lastLine(clk);
    // A step line of the same cycle lacks the general mark, so it does not block the cycle line;
    // an earlier cycle line does.
    const bool repeated = columnText(previous, kCycleColumn) == columnText(line, kCycleColumn) &&
                          columnText(previous, kGeneralMarkColumn) == kGeneralMark;
    if (rec.saveCycle && !repeated) {
        clk.push_back(line);
        appendClkLine(station, channel, line, ClkLine::Other);
    }
}

}  // namespace vez
