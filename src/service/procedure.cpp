/*
 * Walks a table of steps, handling at most one step per call. runProcedure checks that the run may
 * go on, brings the analyzer to the step's mode, waits for the step's condition and then passes
 * control to the handler of its kind. Gates act at once; the sampling kinds let the mode settle
 * first, then write a report line per call until they accept. On acceptance act carries out the
 * step's action before progress is called. The step index, the seconds and the error totals in
 * ServiceRun carry the state between calls.
 */
#include "service/procedure.h"

#include <algorithm>
#include <cmath>

#include "program/text_format.h"
#include "service/instruments.h"
#include "service/service_report.h"
#include "service/service_run.h"
#include "service/service_terms.h"

namespace vez {
namespace {

// Seconds into a mode before the first sample, and before a mode may be accepted.
constexpr int kSettleSeconds = 3;
// The two users compare differently: a sensor can be accepted from second 8, a setter from second
// 9.
constexpr int kSensorSeconds = 8;
// Samples start at second 4 and the point closes at the first one after 7, so seconds 4 to 8 give
// five samples.
constexpr int kPointSeconds = 7;

// Service channels count from 1, and the caller must have checked the range.
ChannelState& serviceChannel(Station& station) {
    return station.channels[static_cast<std::size_t>(station.requests.serviceChannel - 1)];
}

// A mode or relay of -1 is not checked. The relay word must match exactly, with the channel bit
// where asked. The window excludes its ends, and the infinite defaults let any finite reading
// pass.
bool conditionHolds(const Station& station, const ProcedureStep& step, int mode) {
    if (step.mode >= 0 && mode != step.mode) return false;
    if (step.relay >= 0) {
        const int wanted = step.relay + (step.withChannel ? station.serviceRun.channelBit : 0);
        if (station.switchState.relayStateReported != wanted) return false;
    }
    const double ref = station.meter.reading;
    return step.low < ref && ref < step.high;
}

// The order counts: allOff comes first so that a meter or polarity choice in the same action
// survives it, and the value is already zero when the mode is requested.
void act(Station& station, const StepAction& a) {
    SwitchSelection& sw = station.switchSelection;
    if (a.allOff) switchAllOff(station);
    if (a.selectChannel) selectServiceChannel(station);
    if (a.meter >= 0) sw.meter = a.meter;
    if (a.polarity >= 0) sw.polarity = a.polarity;
    if (a.supplyVolts > 0) requestSupplyVoltage(station, a.supplyVolts);
    if (a.supplyOff) requestSupplyOff(station);
    if (a.meterRange > 0) requestMeterRange(station, a.meterRange);
    if (!a.heading.empty()) {
        appendReportLine(station, a.heading);
        appendReportLine(station, std::string(a.columns));
    }
    if (a.zeroValue) station.requests.serviceValue = 0;
    // Only the point's own totals restart; the overall maxima and the maxima of the means run on
    // for the summary.
    if (a.clearPoint) {
        VerificationErrors& e = station.serviceRun.errors;
        e.pointErrorMax = e.pointErrorSum = e.pointSetErrorMax = e.pointSetErrorSum = 0;
        e.pointSamples = 0;
    }
    if (a.request >= 0) requestMode(station, a.request);
    if (a.stopChannel) stopServiceChannel(station);
}

// The channel's reading and the reference, in the unit of the report (V or mA).
struct Sample {
    double ref, reading, error;
};

// The error is a percentage of full scale taken from unscaled values; only the printed figures
// become mA. With 2.5 A on the meter, 2.4 A read and a 2.5 A scale it is 0.1 * 100 / 2.5 = 4,
// beside 2500 and 2400.
Sample sample(const Station& station, const ProcedureStep& step, const ChannelState& ch) {
    const double ref = station.meter.reading;
    const double reading = step.current ? ch.current : ch.voltage;
    const double scale = step.current ? 1000.0 : 1.0;
    return {ref * scale, reading * scale, std::abs(ref - reading) * 100 / step.fullScale};
}

std::string sampleLine(const Sample& s) {
    return "  " + formatCompact7(s.ref) + "  " + formatCompact7(s.reading) + " " +
           formatCompact6(s.error);
}

void raise(double& max, double value) { max = std::max(max, value); }

// Sends the reference again on each call until second 8 has come and the error is within
// tolerance, even when the error is small earlier.
void sensor(Station& station, const ProcedureStep& step, const Sample& s) {
    ServiceRun& run = station.serviceRun;
    appendReportLine(station, sampleLine(s));
    if (s.error > kSensorTolerance || run.stepSeconds < kSensorSeconds) {
        // The analyzer takes the reference in 4000ths of the full scale.
        const double counts = std::abs(station.meter.reading) * 4000 / step.fullScale;
        // On a 5 V scale 5 V gives 4000 and 0.25 V gives 200; the sign is dropped, so -5 V gives
        // 4000 too. The cap keeps the conversion to 16 bits defined.
        station.requests.serviceValue = static_cast<std::uint16_t>(std::min(counts, 65535.0));
        station.requests.serviceOneShot = true;
        return;
    }
    act(station, step.action);
    progress(run);
}

// Sends no reference, only samples, until a late enough reading lies strictly below the tolerance
// that coarseSetters selects.
void setter(Station& station, const ProcedureStep& step, const Sample& s) {
    ServiceRun& run = station.serviceRun;
    appendReportLine(station, sampleLine(s));
    const double tolerance = run.coarseSetters ? kCoarseSetterTolerance : kSetterTolerance;
    if (s.error < tolerance && run.stepSeconds > kSensorSeconds) {
        act(station, step.action);
        progress(run);
    }
}

void voltagePoint(Station& station, const ProcedureStep& step, const Sample& s) {
    ServiceRun& run = station.serviceRun;
    VerificationErrors& e = run.errors;
    raise(e.pointErrorMax, s.error);
    raise(e.overallErrorMax, s.error);
    e.pointErrorSum += s.error;
    ++e.pointSamples;
    appendReportLine(station, sampleLine(s));
    if (run.stepSeconds <= kPointSeconds) return;
    // The current sample is already counted, so the divisor is at least 1.
    e.pointErrorMean = e.pointErrorSum / e.pointSamples;
    appendReportLine(station, "                    -----");
    appendReportLine(station, "   Ошибка средняя: " + formatCompact6(e.pointErrorMean));
    raise(e.meanErrorMax, e.pointErrorMean);
    appendReportLine(station, "   Ошибка максим.: " + formatCompact6(e.pointErrorMax));
    // Comes after the totals are printed, because the action may clear them and may write a
    // heading that belongs below this result.
    act(station, step.action);
    progress(run);
}

void currentPoint(Station& station, const ProcedureStep& step, const Sample& s) {
    ServiceRun& run = station.serviceRun;
    VerificationErrors& e = run.errors;
    // Measures the meter against the set value, while s.error measures the reading against the
    // meter. Set 0.5 A, meter 0.49 A and reading 0.495 A on a 0.5 A scale give 2 % and 1 %. The
    // raw meter value is used because nominal is in A and s.ref already in mA.
    const double setError = std::abs(station.meter.reading - step.nominal) * 100 / step.fullScale;
    raise(e.pointSetErrorMax, setError);
    raise(e.overallSetErrorMax, setError);
    e.pointSetErrorSum += setError;
    raise(e.pointErrorMax, s.error);
    raise(e.overallErrorMax, s.error);
    e.pointErrorSum += s.error;
    ++e.pointSamples;
    appendReportLine(station, std::string(step.setText) + formatCompact7(s.ref) + " " +
                                  formatCompact7(s.reading) + "   " + formatCompact6(s.error) +
                                  "    " + formatCompact6(setError));
    if (run.stepSeconds <= kPointSeconds) return;
    e.pointErrorMean = e.pointErrorSum / e.pointSamples;
    e.pointSetErrorMean = e.pointSetErrorSum / e.pointSamples;
    appendReportLine(station, "                            -----     -----");
    appendReportLine(station, "           Ошибка средняя: " + formatCompact6(e.pointErrorMean) +
                                  "    " + formatCompact6(e.pointSetErrorMean));
    appendReportLine(station, "           Ошибка максим.: " + formatCompact6(e.pointErrorMax) +
                                  "    " + formatCompact6(e.pointSetErrorMax));
    raise(e.meanErrorMax, e.pointErrorMean);
    raise(e.meanSetErrorMax, e.pointSetErrorMean);
    act(station, step.action);
    progress(run);
}

void endChannel(Station& station, const Procedure& procedure, const ProcedureStep& step) {
    ServiceRun& run = station.serviceRun;
    act(station, step.action);
    // Written before the next channel is selected, while serviceChannel still holds the finished
    // number.
    appendReportLine(station, "Канал №" + std::to_string(station.requests.serviceChannel) +
                                  std::string(procedure.channelDone));
    run.procedureStep = 0;
    if (!selectNextServiceChannel(station)) return;
    // A number past the device's channel count means none is left. Clearing both flags makes
    // runProcedure return early from then on.
    if (station.requests.serviceChannel > station.device.channelCount) {
        if (procedure.summary) {
            const VerificationErrors& e = run.errors;
            appendReportLine(station, "                            =====     =====");
            appendReportLine(station,
                             "Абсолютн. максимум ошибки: " + formatCompact6(e.overallErrorMax) +
                                 "    " + formatCompact6(e.overallSetErrorMax));
            appendReportLine(
                station, "   Максим. средняя ошибка: " + formatCompact6(e.meanErrorMax) + "    " +
                             formatCompact6(e.meanSetErrorMax));
        }
        run.*procedure.running = false;
        run.*procedure.automatic = false;
        station.messages.post(std::string(procedure.finished));
        return;
    }
    appendReportLine(station, channelBanner(station.requests.serviceChannel));
    run.stepSeconds = 0;
}

}  // namespace

// The first step waits for a relay word of 0 before routing; the second expects no channel bit, as
// no channel is selected yet. The voltage must be one the supply table lists, or no request is
// made.
void addSupplyOnMeter(std::vector<ProcedureStep>& steps, double volts, double low, double high,
                      int firstCode) {
    steps.push_back(
        {.relay = 0,
         .action = {
             .meter = kMeterV, .polarity = kPositive, .supplyVolts = volts, .meterRange = 3}});
    steps.push_back(
        {.relay = kPositiveRelay, .low = low, .high = high, .action = {.request = firstCode}});
}

// The relay word is the one the 200 mA ranges leave, and the switch goes off only after the
// analyzer reports idle.
ProcedureStep channelEndStep() {
    return {.kind = StepKind::ChannelEnd,
            .wait = kModeIdle,
            .relay = kRelayMeter200mA,
            .withChannel = true,
            .action = {.allOff = true, .meterRange = 5}};
}

void runProcedure(Station& station, const Procedure& procedure) {
    const int channel = station.requests.serviceChannel;
    // Must come first, because the number indexes the channel array below.
    if (channel < 1 || channel > kChannels) return;
    const ServiceRun& run = station.serviceRun;
    if (!(run.*procedure.running) || !(run.*procedure.automatic) || !station.device.linkUp) return;
    if (!checkServiceWatchdog(station)) return;
    if (run.procedureStep >= procedure.steps.size()) return;
    const ProcedureStep& step = procedure.steps[run.procedureStep];
    const ChannelState& ch = serviceChannel(station);
    // Repeats the request on each call until the mode is reported. A step that names its mode as a
    // condition only holds and never asks.
    if (step.wait >= 0 && ch.mode != step.wait) {
        requestMode(station, step.wait);
        return;
    }
    if (!conditionHolds(station, step, ch.mode)) return;
    switch (step.kind) {
        case StepKind::Gate:
            act(station, step.action);
            progress(station.serviceRun);
            return;
        case StepKind::ChannelEnd:
            endChannel(station, procedure, step);
            return;
        default:
            break;
    }
    if (run.stepSeconds <= kSettleSeconds) return;
    const Sample s = sample(station, step, ch);
    switch (step.kind) {
        case StepKind::Sensor:
            sensor(station, step, s);
            break;
        case StepKind::Setter:
            setter(station, step, s);
            break;
        case StepKind::VoltagePoint:
            voltagePoint(station, step, s);
            break;
        default:
            currentPoint(station, step, s);
            break;
    }
}

void padProgressTexts(std::vector<ProgressLabel>& labels) {
    // Widths in characters: the texts are Cyrillic in UTF-8.
    const auto chars = [](const std::string& t) {
        // Skips UTF-8 continuation bytes, so "Датчик" counts as 6 characters although it takes 12
        // bytes.
        return static_cast<std::size_t>(
            std::count_if(t.begin(), t.end(), [](unsigned char c) { return (c & 0xC0) != 0x80; }));
    };
    std::size_t width = 0;
    for (const ProgressLabel& l : labels) width = std::max(width, chars(l.text));
    for (ProgressLabel& l : labels) l.text.append(width - chars(l.text), ' ');
}

std::optional<ProgressView> progressView(const Station& station, const Procedure& procedure) {
    const int channel = station.requests.serviceChannel;
    if (channel < 1 || channel > kChannels) return std::nullopt;
    int mode = station.channels[static_cast<std::size_t>(channel - 1)].mode;
    // A mode above the last code would mark every label as passed; as 0 it shows them as not
    // reached.
    if (mode > procedure.lastCode) mode = 0;
    ProgressView v;
    v.channel = "Канал: " + std::to_string(channel);
    for (const ProgressLabel& l : procedure.labels) {
        // At mode 81 the label of 80 gets the plus, that of 81 the arrow and that of 82 the minus.
        const char* mark = mode < l.code ? "-  " : mode == l.code ? "> " : "+ ";
        v.lines.push_back({l.name, mark + l.text, mode == l.code});
    }
    return v;
}

}  // namespace vez
