/*
 * Builds the verification of one channel as a fixed list of steps and hands it to runProcedure on
 * each tick. The voltage part goes through codes 140 to 151 and the current part through 152 to
 * 183; in both, a point's step waits for one code and its action requests the next, so the steps
 * form a chain. The labels are numbered by a separate counter in buildLabels and must follow the
 * same order as the steps. The list is built once and shared, since it holds no run state.
 */
#include "service/verification.h"

#include "program/text_format.h"
#include "service/current_ranges.h"

namespace vez {
namespace {

constexpr int kFirstCode = 140;
constexpr int kLastCode = 183;
// 140 plus twelve voltage codes: two preparations and ten points. The currents then take 8 ranges
// of 4 codes, 152 to 183, which gives kLastCode.
constexpr int kFirstCurrentCode = 152;

// The sign of volts chooses the relay polarity and places the window, while the supply gets only
// the magnitude.
struct VoltagePoint {
    std::string_view label;
    std::string_view text;
    double volts;  // signed
    std::string_view heading;
};

// In code order from 141; the preparations 140 and 146 come before each polarity.
constexpr std::array<VoltagePoint, 10> kVoltagePoints = {{
    {"Label_VrfUP45", "Поверка напряжения +4.5В", 4.5, "Напряжение +4.5В."},
    {"Label_VrfUP30", "Поверка напряжения +3.0В", 3.0, "Напряжение +3.0В."},
    {"Label_VrfUP20", "Поверка напряжения +2.0В", 2.0, "Напряжение +2.0В."},
    {"Label_VrfUP10", "Поверка напряжения +1.0В", 1.0, "Напряжение +1.0В."},
    {"Label_VrfUP05", "Поверка напряжения +0.5В", 0.5, "Напряжение +0.5В."},
    {"Label_VrfUN05", "Поверка напряжения -0.5В", -0.5, "Напряжение -0.5В."},
    {"Label_VrfUN10", "Поверка нарпяжения -1.0В", -1.0, "Напряжение -1.0В."},
    {"Label_VrfUN20", "Поверка напряжения -2.0В", -2.0, "Напряжение -2.0В."},
    {"Label_VrfUN30", "Поверка напряжения -3.0В", -3.0, "Напряжение -3.0В."},
    {"Label_VrfUN45", "Поверка напряжения -4.5В", -4.5, "Напряжение -4.5В."},
}};

// Grouped by index: range r owns entries 3r to 3r+2, so an entry cannot be added or moved without
// shifting the ranges after it.
struct CurrentPoint {
    std::string_view label;
    std::string_view name;  // of the label text and the heading: "2500мА"
    double amps;
};

// Three points per range, in code order after each range's preparation.
constexpr std::array<CurrentPoint, 24> kCurrentPoints = {{
    {"Label_VrfI2500", "2500мА", 2.5},    {"Label_VrfI1200", "1200мА", 1.2},
    {"Label_VrfI600", "600мА", 0.6},      {"Label_VrfI500", "500мА", 0.5},
    {"Label_VrfI250", "250мА", 0.25},     {"Label_VrfI120", "120мА", 0.12},
    {"Label_VrfI100", "100мА", 0.1},      {"Label_VrfI50", "50мА", 0.05},
    {"Label_VrfI25", "25мА", 0.025},      {"Label_VrfI20", "20мА", 0.02},
    {"Label_VrfI12", "12мА", 0.012},      {"Label_VrfI6", "6мА", 0.006},
    {"Label_VrfI5", "5мА", 0.005},        {"Label_VrfI2p5", "2.5мА", 0.0025},
    {"Label_VrfI1p2", "1.2мА", 0.0012},   {"Label_VrfI1000u", "1000мкА", 0.001},
    {"Label_VrfI500u", "500мкА", 0.0005}, {"Label_VrfI250u", "250мкА", 0.00025},
    {"Label_VrfI200u", "200мкА", 0.0002}, {"Label_VrfI120u", "120мкА", 0.00012},
    {"Label_VrfI60u", "60мкА", 0.00006},  {"Label_VrfI50u", "50мкА", 0.00005},
    {"Label_VrfI25u", "25мкА", 0.000025}, {"Label_VrfI10u", "10мкА", 0.00001},
}};

// The range preparations' label names by range; their texts name the range as the
// first point of the range does.
constexpr std::array<std::string_view, 8> kRangeLabels = {
    "Label_VrfI2500Prp", "Label_VrfI500Prp",   "Label_VrfI100Prp",  "Label_VrfI20Prp",
    "Label_VrfI5Prp",    "Label_VrfI1000uPrp", "Label_VrfI200uPrp", "Label_VrfI50uPrp"};

// Supply voltage of a point: its magnitude.
double magnitude(double v) { return v < 0 ? -v : v; }

// Announces a point one step ahead: the heading is that of the point whose code is requested.
StepAction voltageHeading(const VoltagePoint& p, int request) {
    return {.heading = std::string(p.heading),
            .columns = kVoltageColumns,
            .clearPoint = true,
            .request = request};
}

void addVoltagePart(std::vector<ProcedureStep>& steps) {
    const double window = 0.05;
    // The first supply value and its window, 4.5 V within 4.45 to 4.55, belong to
    // kVoltagePoints[0] and have to change with it.
    addSupplyOnMeter(steps, 4.5, 4.45, 4.55, kFirstCode);
    steps.push_back({.wait = kFirstCode, .action = {.selectChannel = true}});
    steps.push_back({.mode = kFirstCode,
                     .relay = kPositiveRelay,
                     .withChannel = true,
                     .low = 4.45,
                     .high = 4.55,
                     .action = voltageHeading(kVoltagePoints[0], kFirstCode + 1)});
    int code = kFirstCode + 1;
    for (std::size_t k = 0; k < kVoltagePoints.size(); ++k) {
        const VoltagePoint& p = kVoltagePoints[k];
        const bool negative = p.volts < 0;
        // Low and high stay in order for negative points too: -2.0 gives -2.05 to -1.95. The wait
        // code is the one the step before requested.
        ProcedureStep step{.kind = StepKind::VoltagePoint,
                           .wait = code,
                           .relay = negative ? kNegativeRelay : kPositiveRelay,
                           .withChannel = true,
                           .low = p.volts - window,
                           .high = p.volts + window};
        // Index 4 is +0.5 V, code 145. It requests 146, the negative preparation, which is added
        // here as an extra step and in turn requests 147 for the next point.
        if (k == 4) {
            // The last positive point: the polarity turns, the supply stays at 0.5 V.
            step.action = {.polarity = kNegative, .request = code + 1};
            steps.push_back(step);
            const VoltagePoint& next = kVoltagePoints[k + 1];
            code += 2;  // the negative preparation
            steps.push_back({.wait = code - 1,
                             .relay = kNegativeRelay,
                             .withChannel = true,
                             .low = next.volts - window,
                             .high = next.volts + window,
                             .action = voltageHeading(next, code)});
            // Both steps are in the list and code is already 147, so the common push and increment
            // below must be skipped.
            continue;
        }
        if (k + 1 < kVoltagePoints.size()) {
            const VoltagePoint& next = kVoltagePoints[k + 1];
            step.action = voltageHeading(next, code + 1);
            // Going from -1.0 to -2.0 the supply gets 2.0; the negative relay provides the sign.
            step.action.supplyVolts = magnitude(next.volts);
        } else {
            step.action.request = kFirstCurrentCode;
        }
        steps.push_back(step);
        ++code;
    }
}

std::string currentHeading(const CurrentPoint& p) { return "Ток " + std::string(p.name) + "."; }

StepAction currentHeadingAction(const CurrentPoint& p, int request) {
    return {.heading = currentHeading(p),
            .columns = kVerificationCurrentColumns,
            .clearPoint = true,
            .request = request};
}

// " 2500.00 ": the nominal in mA as the report's 7-character numbers show it.
const std::array<std::string, 24>& setTexts() {
    // Formatted once, on the first call, from the same amps that serve as nominals, so text and
    // nominal cannot differ: 2.5 A becomes 2500 mA.
    static const std::array<std::string, 24> kTexts = [] {
        std::array<std::string, 24> t;
        for (std::size_t k = 0; k < t.size(); ++k) {
            t[k] = " " + formatCompact7(kCurrentPoints[k].amps * 1000) + " ";
        }
        return t;
    }();
    return kTexts;
}

void addCurrentRange(std::vector<ProcedureStep>& steps, std::size_t index) {
    const CurrentRange& r = kCurrentRanges[index];
    // Four codes per range: index 0 has 152 for the preparation and 153 to 155 for its points,
    // index 7 has 180 and then 181 to 183.
    const int prep = kFirstCurrentCode + 4 * static_cast<int>(index);
    const int relay = relayMeterBit(index);
    steps.push_back({.wait = prep,
                     .relay = relayBefore(index),
                     .withChannel = true,
                     .action = rangeChange(index)});
    const CurrentPoint* points = &kCurrentPoints[3 * index];
    // Uses the preparation's code again, but with this range's own relay bit; it announces the
    // first point and requests its code.
    steps.push_back({.mode = prep,
                     .relay = relay,
                     .withChannel = true,
                     .action = currentHeadingAction(points[0], prep + 1)});
    for (int k = 0; k < 3; ++k) {
        const CurrentPoint& p = points[k];
        ProcedureStep step{.kind = StepKind::CurrentPoint,
                           .wait = prep + 1 + k,
                           .relay = relay,
                           .withChannel = true,
                           .fullScale = r.fullScale,
                           .current = true,
                           .nominal = p.amps,
                           .setText = setTexts()[3 * index + static_cast<std::size_t>(k)]};
        // Points 0 and 1 announce the point after them; point 2 requests the next range's
        // preparation or, in the last range, stops the channel, as no code follows.
        if (k < 2) {
            step.action = currentHeadingAction(points[k + 1], prep + 2 + k);
        } else if (index + 1 < kCurrentRanges.size()) {
            step.action.request = prep + 4;
        } else {
            step.action.stopChannel = true;
        }
        steps.push_back(step);
    }
}

std::vector<ProgressLabel> buildLabels() {
    std::vector<ProgressLabel> labels;
    labels.push_back({"Label_VrfUPPrp", "Поверка напряжения (+) подготовка", kFirstCode});
    int code = kFirstCode + 1;
    for (std::size_t k = 0; k < kVoltagePoints.size(); ++k) {
        // The negative preparation takes code 146 here, matching the extra step in addVoltagePart;
        // without it the labels after it would be one code early.
        if (k == 5)
            labels.push_back({"Label_VrfUNPrp", "Поверка напряжения (-) подготовка", code++});
        labels.push_back(
            {std::string(kVoltagePoints[k].label), std::string(kVoltagePoints[k].text), code++});
    }
    for (std::size_t r = 0; r < kRangeLabels.size(); ++r) {
        labels.push_back(
            {std::string(kRangeLabels[r]),
             "Поверка тока диапазон " + std::string(kCurrentPoints[3 * r].name) + " подготовка",
             code++});
        for (std::size_t k = 3 * r; k < 3 * r + 3; ++k) {
            labels.push_back({std::string(kCurrentPoints[k].label),
                              "Поверка тока " + std::string(kCurrentPoints[k].name), code++});
        }
    }
    padProgressTexts(labels);
    return labels;
}

Procedure buildProcedure() {
    // Pointers to members name the flags, so the procedure itself stays constant and works on the
    // run of whichever station is passed.
    Procedure p{.running = &ServiceRun::verificationRunning,
                .automatic = &ServiceRun::autoVerification,
                .channelDone = " поверен!",
                .finished = "  Поверка выбранных каналов заверешена!",
                .summary = true};
    p.labels = buildLabels();
    p.lastCode = kLastCode;
    addVoltagePart(p.steps);
    for (std::size_t r = 0; r < kCurrentRanges.size(); ++r) addCurrentRange(p.steps, r);
    // Comes after the last current range, whose final point stops the channel.
    p.steps.push_back(channelEndStep());
    return p;
}

}  // namespace

const Procedure& verificationProcedure() {
    static const Procedure kProcedure = buildProcedure();
    return kProcedure;
}

void verificationStep(Station& station) { runProcedure(station, verificationProcedure()); }

}  // namespace vez
