#pragma once
// The automatic calibration and verification of a channel as tables of step descriptors,
// walked by one engine once a second. A step may wait for the analyzer's mode, then holds
// until its condition holds (mode, relay word, reference window), then acts, samples or
// ends the channel.

#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/station.h"

namespace vez {

enum class StepKind {
    Gate,          // condition, then the action and progress
    Sensor,        // calibration: sample, send the reference until within tolerance
    Setter,        // calibration: sample until within the setter tolerance
    VoltagePoint,  // verification: five samples, then close the point
    CurrentPoint,  // verification, against the point's nominal current
    ChannelEnd,    // the channel is idle again: the next one
};

// What a step does when its condition holds, or when it accepts or closes a point.
struct StepAction {
    bool allOff = false;         // switch: "Нет" in all three groups
    bool selectChannel = false;  // switch: the channel under service
    int meter = -1;              // switch meter choice; -1 keeps it
    int polarity = -1;           // switch polarity choice; -1 keeps it
    double supplyVolts = 0;      // > 0: set the supply
    bool supplyOff = false;
    int meterRange = 0;   // > 0: the meter's range 1..11
    std::string heading;  // with its column header after it
    std::string_view columns;
    bool zeroValue = false;   // serviceValue = 0 before a sensor mode
    bool clearPoint = false;  // a verification point begins
    int request = -1;         // the analyzer mode to request
    bool stopChannel = false;
};

inline constexpr double kNoBound = std::numeric_limits<double>::infinity();

struct ProcedureStep {
    StepKind kind = StepKind::Gate;
    int wait = -1;   // wait for this mode first
    int mode = -1;   // condition: the channel reports this mode
    int relay = -1;  // condition: this relay word (plus the channel bit)
    bool withChannel = false;
    double low = -kNoBound;  // condition: low < ref < high
    double high = kNoBound;
    double fullScale = 5;      // V or A
    bool current = false;      // samples read the channel's current, in mA
    double nominal = 0;        // current points: the set value, A
    std::string_view setText;  // current points: opens every sample line
    StepAction action;
};

// The progress labels of a procedure: the channel's reported mode against each label's code.
struct ProgressLabel {
    std::string name;
    std::string text;  // without its mark; padded to the common width
    int code;
};
// One procedure: its steps per channel and how it reports.
struct Procedure {
    std::vector<ProcedureStep> steps;
    bool ServiceRun::*running;
    bool ServiceRun::*automatic;
    std::string_view channelDone;       // " откалиброван!"
    std::string_view finished;          // the message after the last channel
    bool summary = false;               // the run's largest errors after the last channel
    std::vector<ProgressLabel> labels;  // in code order
    int lastCode = 0;                   // a mode above it shows no step as under way
};

// Column headers of the report.
inline constexpr std::string_view kVoltageColumns = "  Uобр.,В  Uизм.,В  Ош.,%";
inline constexpr std::string_view kCalibrationCurrentColumns = " Iобр.,мA Iизм.,мA  Ош.,%";
inline constexpr std::string_view kVerificationCurrentColumns =
    " Iзд.,мА Обр.,мА Изм.,мА Ош.изм.% Ош.вспр.%";

// The first two steps of both procedures: the supply at `volts` on the meter's V input,
// then, once the meter reads it within (low, high), the analyzer asked for `firstCode`.
void addSupplyOnMeter(std::vector<ProcedureStep>& steps, double volts, double low, double high,
                      int firstCode);
// The last step of both: the channel idle again, the switch off, the meter on 1000 V.
ProcedureStep channelEndStep();

// Once a second while the procedure's run is open and automatic and the link is up.
void runProcedure(Station& station, const Procedure& procedure);

struct ProgressLine {
    std::string name;
    std::string text;
    bool current = false;  // fuchsia
};
struct ProgressView {
    std::vector<ProgressLine> lines;
    std::string channel;  // "Канал: n"
};
// Texts padded with blanks to the longest.
void padProgressTexts(std::vector<ProgressLabel>& labels);
// Nothing while no channel is under service: the labels keep their last picture.
std::optional<ProgressView> progressView(const Station& station, const Procedure& procedure);

}  // namespace vez
