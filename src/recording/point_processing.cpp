#include "recording/point_processing.h"

#include <algorithm>
#include <string>

#include "core/number_text.h"
#include "core/settings_values.h"
#include "program/choice_lists.h"
#include "program/text_format.h"
#include "recording/cycle_lines.h"
#include "recording/frame_undo.h"
#include "recording/raw_columns.h"
#include "recording/result_files.h"
#include "recording/save_rule.h"
#include "recording/step_figures.h"
#include "recording/time_field.h"

namespace vez {
namespace {

constexpr std::uint32_t kMaxCycle = 9999999;
constexpr double kMaxCurrent = 9999999;  // mA

// Step types whose current the ESR pulses interrupt periodically.
bool dutyScaled(std::uint8_t typeCode) {
    switch (typeCode) {
        case 1:
        case 2:
        case 4:
        case 5:
        case 6:
        case 10:
        case 11:
        case 12:
            return true;
        default:
            return false;
    }
}

const DeviceStep* deviceStep(const Station& station, int channel, std::uint8_t stepIndex) {
    if (stepIndex >= kSteps) return nullptr;
    return &station.deviceSteps[static_cast<std::size_t>(channel)][stepIndex];
}

EsrCodes esrCodesOf(const DeviceStep* step) {
    return step ? EsrCodes{step->esrPeriodCode, step->esrDurationCode} : EsrCodes{};
}

// The current as written: mA, scaled by the ESR duty factor for the step types
// whose current the ESR pulses interrupt.
double lineCurrent(const Station& station, const MeasuredPoint& p) {
    double current = p.current * 1000;
    const DeviceStep* step = deviceStep(station, p.channel, p.stepIndex);
    if (step && dutyScaled(step->typeCode)) {
        current *= esrDutyFactor(step->esrPeriodCode, step->esrDurationCode);
    }
    return std::clamp(current, -kMaxCurrent, kMaxCurrent);
}

// A figure as the settings file gives it back: the ring holds and compares points in
// that form, so that after a restart a frame the analyzer sends again still matches.
double asStored(double value) { return parseNumber(formatSettingsReal(value)).value_or(value); }

RecentPoint recentPoint(const MeasuredPoint& p) {
    return {p.cycle,          p.stepIndex,         p.mode,
            asStored(p.time), asStored(p.esr),     asStored(p.voltage),
            asStored(p.current)};
}

bool taken(const ChannelRecording& rec, const RecentPoint& point) {
    return std::find(rec.recentPoints.begin(), rec.recentPoints.end(), point) !=
           rec.recentPoints.end();
}

void remember(ChannelRecording& rec, const RecentPoint& point) {
    rec.recentPoints[static_cast<std::size_t>(rec.recentIndex)] = point;
    rec.recentIndex = (rec.recentIndex + 1) % kRecentPoints;
}

int saveEveryN(int index) {
    const std::string_view text = entryOf(kSaveEveryNames, index);
    const long long n = parseInteger(text).value_or(1);
    return n > 0 ? static_cast<int>(n) : 1;
}

bool endsWithPartZero(const std::string& name) {
    return name.size() >= 12 && name.compare(name.size() - 12, 8, "00000000") == 0;
}

void beginCycle(Station& station, int c, std::uint32_t cycle) {
    const auto ci = static_cast<std::size_t>(c);
    ChannelRecording& rec = station.recording[ci];
    TestProgram& program = station.programSet.programs[ci];
    rec.cycleTime = rec.esraSum = rec.capSum = rec.esrcSum = rec.esrdSum = 0.0;
    rec.chargeIn = rec.chargeOut = rec.energyIn = rec.energyOut = 0.0;
    rec.esraCount = rec.capCount = rec.esrcCount = rec.esrdCount = 0;
    station.views.cycleChartReload[ci] = true;
    ++station.views.cycleChartTimerStarts;
    keepBeforeCycleMove(station, c);
    rec.saveCycle =
        isCycleSaved(cycle, static_cast<std::uint32_t>(std::max(station.requests.cycles[ci], 0)),
                     saveEveryN(program.saveEvery), program.saveLog);
    // The whole cycle moves to the previous-cycle view; the header writer refills
    // the channel's view.
    station.views.raw[ci + 16].lines = std::move(station.views.raw[ci].lines);
    closeRawFile(station, c);
    if (rec.saveCycle && program.rawFileName.size() >= 12) {
        program.rawFileName.replace(program.rawFileName.size() - 12, 12, rawPartSuffix(cycle));
    }
    writeRawHeader(station, c);
}

// Charge and energy of the stretch since the last line, trapezoid rule in the
// line's units (V, mA, h).
void integrate(ChannelRecording& rec, const LineList& view, double time, double u, double i) {
    const std::string_view last = view.empty() ? std::string_view{} : view.back();
    const double uprev = readNumber(last, kVoltageColumn).value_or(u);
    const double iprev = readNumber(last, kCurrentColumn).value_or(i);
    const double dt = (time - rec.lastTime) / 3600;
    const double dq = dt * (i + iprev) * 0.5;
    const double de = (u * i + uprev * iprev) * dt * 0.5;
    rec.stepCharge += dq;
    rec.stepEnergy += de;
    (dq >= 0 ? rec.chargeIn : rec.chargeOut) += dq;
    (de >= 0 ? rec.energyIn : rec.energyOut) += de;
}

}  // namespace

std::string rawPartSuffix(std::uint32_t cycle) {
    return padLeftZeros(std::to_string(cycle), 8) + ".txt";
}

void processMeasuredPoint(Station& station, const MeasuredPoint& p) {
    const int c = p.channel % kChannels;
    const auto ci = static_cast<std::size_t>(c);
    beginFrame(station);
    if (station.views.frameUndo.refused) return;
    DeviceState& device = station.device;
    ChannelRecording& rec = station.recording[ci];
    const TestProgram& program = station.programSet.programs[ci];
    // A point already taken over (every point of a frame's further copies) changes nothing
    // and touches no file: a slow disk must not make the copies cost what new points do.
    const RecentPoint point = recentPoint(p);
    if (program.rawFileName.empty() || taken(rec, point)) {
        device.ackFrameNumber = device.decodingFrameNumber;
        return;
    }
    keepBeforeFrame(station, c);
    remember(rec, point);
    const std::uint32_t previousCycle = rec.lastCycle;
    rec.lastCycle = p.cycle;
    const long long jump = static_cast<long long>(p.cycle) - previousCycle;
    // Not acknowledged: the analyzer sends the frame again.
    if (std::llabs(jump) > 1 && previousCycle != 0) return;
    const std::uint32_t cycle = std::min(p.cycle, kMaxCycle);
    const int timeFormat = program.timeFormat;

    const double current = lineCurrent(station, p);
    const std::string_view mnemonic = modeMnemonic(p.mode);
    std::string line = padLeft(std::to_string(cycle), 7) +
                       padLeft(std::to_string(std::min<int>(p.stepIndex, 98) + 1), 3) +
                       std::string(mnemonic) + formatTimeField(p.time, timeFormat) + " " +
                       formatFixed6(p.voltage) + " " + formatCompact7(current) + " " +
                       formatCompact6(p.esr);

    LineList& view = station.views.raw[ci].lines;
    // A missing line (a view that could not be restored) detects nothing either:
    // taking it for a new cycle would recreate, and so empty, the running part.
    const std::string last = view.empty() ? std::string() : view.back();
    const bool detects = !view.empty() && !isColumnHeader(last);
    const bool cycleDiffers =
        detects && columnText(last, kCycleColumn) != columnText(line, kCycleColumn);
    const bool stepChange =
        cycleDiffers || (detects && columnText(last, kStepColumn) != columnText(line, kStepColumn));
    const bool cycleChange =
        cycleDiffers || (p.cycle == 0 && !endsWithPartZero(program.rawFileName));
    const bool cycleEnd = cycleDiffers || mnemonic == "END";

    if (stepChange || cycleEnd) {
        const StepFigures figures = computeStepFigures(view, timeFormat, rec.stepCharge,
                                                       columnText(last, kModeColumn) == "DCC");
        if (program.cycleFileOn) {
            recordStepEnd(station, c, last, figures,
                          esrCodesOf(deviceStep(station, c, p.stepIndex)), p.mode);
            if (cycleEnd) recordCycleEnd(station, c, last);
        }
    }
    if (cycleChange) beginCycle(station, c, cycle);
    if (stepChange && !cycleChange) {
        view.emplace_back();
        appendRawLine(station, c, "");
    }
    if (stepChange) rec.stepCharge = rec.stepEnergy = rec.lastTime = 0.0;

    integrate(rec, view, p.time, p.voltage, current);
    line.append(" ").append(formatCompact8(rec.stepCharge));
    line.append(" ").append(formatCompact8(rec.stepEnergy));
    view.push_back(line);
    if (appendRawLine(station, c, view.back())) ++rec.pointsWritten;

    rec.lastTime = p.time;
    station.views.raw[ci].shownCycle = static_cast<int>(cycle);
    station.views.raw[ci + 16].shownCycle = static_cast<int>(cycle) - 1;
    device.ackFrameNumber = device.decodingFrameNumber;
}

}  // namespace vez
