/*
 * Works out the figures of the latest step from the text lines of a view. The step's first line is
 * found by walking back from the last one, then a single forward pass gathers the ESR sum and the
 * two voltage crossings. The step must therefore still be the last in the list when this is
 * called.
 */
#include "recording/step_figures.h"

#include "recording/raw_columns.h"
#include "recording/time_field.h"

namespace vez {
namespace {

double hoursOf(std::string_view line, int timeFormat) {
    return readTimeField(columnText(line, kTimeColumn), timeFormat) / 3600;
}

// Index of the first line of the step that ends with the last line.
std::size_t firstLineOfStep(const LineList& lines) {
    // The list must not be empty, or the index wraps around; computeStepFigures returns before
    // that.
    const std::size_t last = lines.size() - 1;
    const std::string_view step = columnText(lines[last], kStepColumn);
    std::size_t j = last;
    while (j > 0 && !step.empty() && columnText(lines[j - 1], kStepColumn) == step) --j;
    return j;
}

}  // namespace

StepFigures computeStepFigures(const LineList& lines, int timeFormat, double stepCharge,
                               bool constantCurrentDischarge) {
    StepFigures f;
    if (lines.empty()) return f;
    const std::size_t j = firstLineOfStep(lines);
    const std::string_view first = lines[j];
    const std::string_view last = lines.back();
    f.hours = hoursOf(last, timeFormat);
    const auto ustart = readNumber(first, kVoltageColumn);
    const auto istart = readNumber(first, kCurrentColumn);
    const auto uend = readNumber(last, kVoltageColumn);
    f.startVoltage = ustart.value_or(0.0);
    f.startCurrent = istart.value_or(0.0);
    const double endVoltage = uend.value_or(0.0);

    // For a step from 4.0 to 2.0 V the thresholds are 3.8 and 2.2 V.
    double u90 = endVoltage + (f.startVoltage - endVoltage) * 0.9;
    double u10 = endVoltage + (f.startVoltage - endVoltage) * 0.1;
    double t90 = 0.0, t10 = 0.0;
    bool found90 = false, found10 = false;
    double esrSum = 0.0, esrTime = 0.0, previous = 0.0;
    // A column that does not read ends the scan: ESRa stays the undivided sum and C 0.
    bool complete = ustart && istart && uend;
    for (std::size_t k = j; complete && k < lines.size(); ++k) {
        const std::string_view line = lines[k];
        const auto u = readNumber(line, kVoltageColumn);
        const auto esr = readNumber(line, kEsrColumn);
        if (!u || !esr || !readNumber(line, kCurrentColumn)) {
            complete = false;
            break;
        }
        const double t = hoursOf(line, timeFormat);
        // The first line's time counts in full, as the span from the step's start to that line.
        const double dt = k == j ? t : t - previous;
        previous = t;
        esrSum += dt * *esr;
        // Lines with zero ESR add no time, so they do not pull the average down.
        if (*esr != 0) esrTime += dt;
        // The reading replaces the threshold, so voltage and time come from the same line; the
        // flag keeps later lines from changing them.
        if (!found90 && *u < u90) {
            u90 = *u;
            t90 = t;
            found90 = true;
        }
        if (!found10 && *u < u10) {
            u10 = *u;
            t10 = t;
            found10 = true;
        }
    }
    f.esra = complete && esrTime != 0 ? esrSum / esrTime : esrSum;
    const double iavg = f.hours != 0 ? stepCharge / f.hours * 0.001 : 0.0;
    if (complete && constantCurrentDischarge && u90 != u10) {
        // C = I·t / U, with 3600 turning hours into seconds. For stepCharge -100 over 1 h, iavg is
        // -0.1; crossings at 0.1 h, 3.8 V and 0.9 h, 2.2 V give -0.8 * -0.1 / 1.6 * 3600 = 180.
        f.capacitance = (t90 - t10) * iavg / (u90 - u10) * 3600;
    }
    return f;
}

}  // namespace vez
