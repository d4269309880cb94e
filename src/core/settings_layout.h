#pragma once
// The line layout of Settings.bin: sections A to P in order, one value per line.
// Saving and loading walk the same layout with different visitors, so the two can
// never disagree. A visitor has flag(bool&), integer(int&), bounded(int&, low, high),
// colour(int&), real(double&), text(std::string&), and radio(bool checked, callback) for
// controls whose loaded state acts like a click. A reader whose failed() is true takes
// nothing more, so the walk ends there.

#include <cstdint>
#include <limits>

#include "core/program_fields.h"
#include "core/station.h"

namespace vez {

namespace settings_detail {

template <class Visitor>
bool stopped(const Visitor& v) {
    if constexpr (requires { v.failed(); }) {
        return v.failed();
    } else {
        return false;
    }
}

template <class Visitor>
void integer8(Visitor& v, std::uint8_t& value) {
    int wide = value;
    v.bounded(wide, 0, 255);
    value = static_cast<std::uint8_t>(wide);
}

template <class Visitor>
void integer32(Visitor& v, std::uint32_t& value) {
    int wide = static_cast<int>(value);
    v.bounded(wide, 0, std::numeric_limits<int>::max());
    value = static_cast<std::uint32_t>(wide);
}

template <class Visitor>
void scaleTexts(Visitor& v, std::array<std::string, 14>& texts) {
    for (std::string& t : texts) v.text(t);
}

template <class Visitor>
void pointStyles(Visitor& v, std::array<int, kChartRows>& styles) {
    for (int& s : styles) v.integer(s);
}

template <class Visitor>
void recordingSums(Visitor& v, ChannelRecording& r, ChannelState& ch) {
    integer8(v, r.currentCodes.period);
    integer8(v, r.currentCodes.pulse);
    integer8(v, r.previousCodes.period);
    integer8(v, r.previousCodes.pulse);
    v.real(r.stepCharge);
    v.real(r.stepEnergy);
    v.real(r.lastTime);
    v.real(r.cycleTime);
    v.real(r.esraSum);
    v.integer(r.esraCount);
    v.real(r.chargeIn);
    v.real(r.chargeOut);
    v.real(r.energyIn);
    v.real(r.energyOut);
    v.real(r.capSum);
    v.integer(r.capCount);
    v.real(r.esrcSum);
    v.integer(r.esrcCount);
    v.real(r.esrdSum);
    v.integer(r.esrdCount);
    v.real(r.prevStepEndVoltage);
    v.real(r.prevStepEndCurrent);
    integer8(v, r.stepStartMode);
    v.text(ch.endText);
}

template <class Visitor>
void duplicateFilter(Visitor& v, ChannelRecording& r) {
    v.bounded(r.recentIndex, 0, kRecentPoints - 1);
    integer32(v, r.lastCycle);
    for (RecentPoint& p : r.recentPoints) {
        integer32(v, p.cycle);
        integer8(v, p.stepIndex);
        integer8(v, p.mode);
        v.real(p.time);
        v.real(p.esr);
        v.real(p.voltage);
        v.real(p.current);
    }
}

}  // namespace settings_detail

template <class Visitor>
void visitSettings(Visitor& v, Station& s) {
    using namespace settings_detail;
    // A: the channel selector; checking one shows that channel.
    for (int c = 0; c < kChannels; ++c) {
        v.radio(s.programSet.selected == c, [&s, c] { s.programSet.selected = c; });
    }
    // B: the eight programs.
    for (TestProgram& p : s.programSet.programs) {
        if (stopped(v)) return;
        v.flag(p.master);
        for (ProgramStep& step : p.steps) visitProgramStep(v, step);
        visitProgramWide(v, p);
    }
    // C, D: the raw-data chart and the result view choice.
    for (RawChartRow& row : s.rawChart.rows) {
        v.integer(row.source);
        for (int& colour : row.colours) v.colour(colour);
    }
    v.integer(s.rawChart.parameter);
    v.integer(s.rawChart.cycleCount);
    v.integer(s.rawChart.dataChoice);
    v.colour(s.rawChart.background);
    v.colour(s.rawChart.grid);
    scaleTexts(v, s.rawChart.scaleTexts);
    pointStyles(v, s.rawChart.pointStyles);
    v.firstChoices(s.views.shownGroup, 16);
    // E, F: the cycle-analysis chart.
    for (CycleChartRow& row : s.cycleChart.rows) {
        v.integer(row.source);
        v.colour(row.leftColour);
        v.colour(row.rightColour);
    }
    v.integer(s.cycleChart.parameterLeft);
    v.integer(s.cycleChart.parameterRight);
    v.colour(s.cycleChart.background);
    v.colour(s.cycleChart.grid);
    scaleTexts(v, s.cycleChart.scaleTexts);
    pointStyles(v, s.cycleChart.pointStyles);
    // G: result file names, the channels' and the stored-file slots'.
    for (TestProgram& p : s.programSet.programs) {
        v.text(p.rawFileName);
        v.text(p.clkFileName);
    }
    for (int k = 0; k < kFileSlots; ++k) {
        v.text(s.views.slotRawNames[k]);
        v.text(s.views.slotClkNames[k]);
    }
    // H
    v.flag(s.cycleChart.hideCycle0);
    v.flag(s.cycleChart.hideCycle1);
    // I: recording accumulators.
    for (int c = 0; c < kChannels; ++c) recordingSums(v, s.recording[c], s.channels[c]);
    // J: connections and window.
    v.text(s.analyzer.address);
    v.text(s.switchConnection.address);
    v.checkBox(s.analyzer.autoConnect, [&s] { s.device.connectAttempts = 0; });
    v.integer(s.window.activeTab);
    v.integer(s.window.savedTop);
    v.integer(s.window.savedLeft);
    v.integer(s.window.height);
    v.integer(s.window.width);
    // K: duplicate filters.
    for (ChannelRecording& r : s.recording) {
        if (stopped(v)) return;
        duplicateFilter(v, r);
    }
    // L: calibration equipment and channels.
    v.flag(s.service.useMeter);
    v.flag(s.service.useSupply);
    v.flag(s.service.useSwitch);
    for (bool& on : s.service.channels) v.flag(on);
    v.bounded(s.service.meterPort, 0, 98);
    v.bounded(s.service.supplyPort, 0, 98);
    // M: cycle saving and cycle count.
    for (int c = 0; c < kChannels; ++c) {
        v.flag(s.recording[c].saveCycle);
        v.integer(s.requests.cycles[c]);
    }
    // N
    v.flag(s.cycleChart.minusQE);
    // O: device codes and texts of the program last sent.
    for (DeviceProgram& program : s.deviceSteps) {
        if (stopped(v)) return;
        for (DeviceStep& step : program) {
            integer8(v, step.typeCode);
            integer8(v, step.esrPeriodCode);
            integer8(v, step.esrDurationCode);
            v.text(step.text);
        }
    }
    // P
    v.integer(s.cycleChart.pointCount);
    // After the last section, where older files simply end: the service access code.
    v.optionalText(s.service.accessCodeHash);
}

}  // namespace vez
