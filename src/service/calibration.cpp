/*
 * Builds one table of steps per channel and hands it to the shared engine each time
 * calibrationStep is called. The table runs in mode order: the supply check, four voltage levels
 * of two modes each (80..87), eight current ranges of six modes each (88..135) and the closing
 * step. Each part up to the last range ends by requesting the first mode of the next, so the parts
 * must be appended in this order. The progress labels count through the same codes separately and
 * have to stay in step.
 */
#include "service/calibration.h"

#include "service/current_ranges.h"
#include "service/service_report.h"

namespace vez {
namespace {

constexpr int kFirstCode = 80;
constexpr int kLastCode = 135;
constexpr int kFirstCurrentCode = 88;

// The four voltage modes, each a preparation and a sensor mode.
struct VoltageLevel {
    std::string_view terminal;  // "UP"
    std::string_view level;     // "H"
    std::string_view heading;
    // The reference reads negative on the (-) terminal, so low is still the smaller number there.
    double low, high;  // window of the reference, V
    int relay;
    StepAction change;  // entering the level after the one before
};

// The order matters, since a change holds only what differs from the level before. UP H names no
// voltage because the opening steps already set 5 V; UN H must raise the supply again from the
// 0.25 V of UP L.
const std::array<VoltageLevel, 4>& voltageLevels() {
    static const std::array<VoltageLevel, 4> kLevels = {{
        {"UP",
         "H",
         "Напряжение на клемме (+). Уровень H.",
         4.95,
         5.05,
         kPositiveRelay,
         {.selectChannel = true}},
        {"UP",
         "L",
         "Напряжение на клемме (+). Уровень L.",
         0.2,
         0.3,
         kPositiveRelay,
         {.supplyVolts = 0.25}},
        {"UN",
         "H",
         "Напряжение на клемме (-). Уровень H.",
         -5.05,
         -4.95,
         kNegativeRelay,
         {.polarity = kNegative, .supplyVolts = 5}},
        {"UN",
         "L",
         "Напряжение на клемме (-). Уровень L.",
         -0.3,
         -0.2,
         kNegativeRelay,
         {.supplyVolts = 0.25}},
    }};
    return kLevels;
}

void addVoltagePart(std::vector<ProcedureStep>& steps) {
    // The supply at 5 V on the meter before the analyzer is asked for anything.
    addSupplyOnMeter(steps, 5, 4.95, 5.05, kFirstCode);
    int previousRelay = -1;  // the first change selects the channel, whatever the switch says
    int code = kFirstCode;
    for (const VoltageLevel& v : voltageLevels()) {
        // Still expects the relay word of the level before, so the switch or supply changes only
        // once the analyzer has reached the preparation mode.
        steps.push_back(
            {.wait = code, .relay = previousRelay, .withChannel = true, .action = v.change});
        // Holds until the new relay word is reported and the reference lies inside the window,
        // then zeroes the value before asking for the sensor mode.
        steps.push_back({.mode = code,
                         .relay = v.relay,
                         .withChannel = true,
                         .low = v.low,
                         .high = v.high,
                         .action = {.heading = std::string(v.heading),
                                    .columns = kVoltageColumns,
                                    .zeroValue = true,
                                    .request = code + 1}});
        // Acceptance requests the next level's preparation. For UN L code is 86, so this asks for
        // 88, the first current mode.
        steps.push_back({.kind = StepKind::Sensor,
                         .wait = code + 1,
                         .relay = v.relay,
                         .withChannel = true,
                         .low = v.low,
                         .high = v.high,
                         .action = {.request = code + 2}});
        previousRelay = v.relay;
        code += 2;
    }
}

// Level H lies between 0.8 and 1.2 of the full scale; level L below a limit of its range.
constexpr std::array<double, 8> kLevelLLimit = {0.5,    0.1,    0.02,    0.005,
                                                0.0005, 0.0001, 0.00005, 0.00001};

std::string rangeHeading(std::string_view what, const CurrentRange& r, std::string_view level) {
    return std::string(what) + std::string(r.name) + ". Уровень " + std::string(level) + ".";
}

// Appends four steps per level: change, gate, sensor, setter. A level takes three modes: range
// index 1 starts at 88 + 6 = 94, so level H uses 94..96 and level L 97..99.
void addCurrentRange(std::vector<ProcedureStep>& steps, std::size_t index) {
    const CurrentRange& r = kCurrentRanges[index];
    const int p = kFirstCurrentCode + 6 * static_cast<int>(index);
    const int relay = relayMeterBit(index);
    const bool last = index + 1 == kCurrentRanges.size();
    struct Level {
        std::string_view letter;
        double low, high;
    };
    // For the 2500 mA range level H accepts 2.0 to 3.0 A, and level L anything below 0.5 A. The
    // limit table is indexed like kCurrentRanges and needs one entry per range.
    const std::array<Level, 2> levels = {
        {{"H", 0.8 * r.fullScale, 1.2 * r.fullScale}, {"L", -kNoBound, kLevelLLimit[index]}}};
    for (std::size_t k = 0; k < levels.size(); ++k) {
        const Level& l = levels[k];
        const int code = p + 3 * static_cast<int>(k);
        // Only level H can change the routing, so it expects the relay word of the part before;
        // level L stays on the input already set.
        if (k == 0) {
            steps.push_back({.wait = code,
                             .relay = relayBefore(index),
                             .withChannel = true,
                             .action = rangeChange(index)});
        } else {
            steps.push_back({.wait = code,
                             .relay = relay,
                             .withChannel = true,
                             .action = {.meterRange = r.meterRange}});
        }
        steps.push_back({.mode = code,
                         .relay = relay,
                         .withChannel = true,
                         .action = {.heading = rangeHeading("Датчик тока ", r, l.letter),
                                    .columns = kCalibrationCurrentColumns,
                                    .zeroValue = true,
                                    .request = code + 1}});
        const ProcedureStep sampled = {.wait = code + 1,
                                       .relay = relay,
                                       .withChannel = true,
                                       .low = l.low,
                                       .high = l.high,
                                       .fullScale = r.fullScale,
                                       .current = true};
        ProcedureStep sensor = sampled;
        sensor.kind = StepKind::Sensor;
        // Written when the sensor is accepted, so this heading opens the setter's samples that
        // follow.
        sensor.action = {.heading = rangeHeading("Задатчик тока ", r, l.letter),
                         .columns = kCalibrationCurrentColumns,
                         .request = code + 2};
        steps.push_back(sensor);
        ProcedureStep setter = sampled;
        setter.kind = StepKind::Setter;
        setter.wait = code + 2;
        // The last setter, in mode 135, has no mode to go on to and stops the channel. The others
        // request the next preparation, such as 91 after the level that began at 88.
        if (last && k == 1) {
            setter.action.stopChannel = true;
        } else {
            setter.action.request = code + 3;
        }
        steps.push_back(setter);
    }
}

// Takes two codes per voltage level and three per current level, 8 + 48 = 56 labels ending at 135.
// A level added to the steps needs its labels here too, or the later marks shift.
std::vector<ProgressLabel> buildLabels() {
    std::vector<ProgressLabel> labels;
    int code = kFirstCode;
    for (const VoltageLevel& v : voltageLevels()) {
        const std::string name = "Label_Cl" + std::string(v.terminal) + std::string(v.level);
        const std::string text =
            "Датчик " + std::string(v.terminal) + " уровень " + std::string(v.level);
        labels.push_back({name + "Prp", text + " подготовка", code++});
        labels.push_back({name, text + " калибровка", code++});
    }
    for (const CurrentRange& r : kCurrentRanges) {
        for (std::string_view level : {"H", "L"}) {
            const std::string name = "Label_ClI" + std::string(r.token) + std::string(level);
            const std::string tail = std::string(r.name) + " уровень " + std::string(level);
            labels.push_back({name + "Prp", "Датчик тока " + tail + " подготовка", code++});
            labels.push_back({name, "Датчик тока " + tail + " калибровка", code++});
            labels.push_back({name + "St", "Задатчик тока " + tail + " калибровка", code++});
        }
    }
    padProgressTexts(labels);
    return labels;
}

Procedure buildProcedure() {
    // These member pointers name the ServiceRun flags that let the engine run this procedure and
    // that it clears after the last channel.
    Procedure p{.running = &ServiceRun::calibrationRunning,
                .automatic = &ServiceRun::autoCalibration,
                .channelDone = " откалиброван!",
                .finished = "  Калибровка выбранных каналов успешно заверешена!"};
    p.labels = buildLabels();
    p.lastCode = kLastCode;
    addVoltagePart(p.steps);
    for (std::size_t r = 0; r < kCurrentRanges.size(); ++r) addCurrentRange(p.steps, r);
    p.steps.push_back(channelEndStep());
    return p;
}

}  // namespace

// Built on the first call and kept, so the returned reference stays valid.
const Procedure& calibrationProcedure() {
    static const Procedure kProcedure = buildProcedure();
    return kProcedure;
}

void calibrationStep(Station& station) { runProcedure(station, calibrationProcedure()); }

}  // namespace vez
