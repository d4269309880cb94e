#pragma once
// Every measured point of a test, read from its RAW parts in cycle order through the
// recorder's own column table, with a test time that runs on across steps and parts.

#include <functional>
#include <optional>
#include <set>
#include <string_view>
#include <vector>

#include "analysis/test_files.h"

namespace vez::analysis {

// The trimmed column texts of a point in the file's own units (V, mA, ohm, mAh, mWh).
struct PointTexts {
    std::string_view voltage, current, esr, charge, energy;
};

// The texts and the mode point into the line read: they hold while the point is handed over.
struct TestPoint {
    long long cycle = 0;
    int step = 0;
    std::string_view mode;   // the three letters of the line
    bool stepStart = false;  // the first point of its step in the files
    double stepSeconds = 0;  // the line's own time: since its step began
    double testSeconds = 0;  // since the first recorded step began, over recorded steps only
    double volts = 0, amps = 0, ohms = 0;
    double charge = 0, energy = 0;  // Ah and Wh of the step so far, into the cell positive
    // What changed since the point before in the same step (since the step began for its
    // first point): the file's own integration, whatever its time format.
    double dSeconds = 0, dCharge = 0, dEnergy = 0;
    PointTexts texts;
};

// What runs on from one point to the next across steps and parts: the step of the last point
// and the test time before that step began. A reader that stops and goes on later, from where
// it stopped (the lab's ingester), keeps it with its position in the files.
struct PointCarry {
    long long cycle = -1;  // -1: no point yet
    int step = 0;
    double stepSeconds = 0, charge = 0, energy = 0;  // of the last point
    double elapsed = 0;  // test time before the last point's step
};

// What one line of a RAW part is.
enum class PartLine {
    Point,           // a measured point
    ColumnHeader,    // the column header; it names the time format
    Text,            // a header text or the end line: no cycle number
    Damaged,         // a cycle number, but not a point of this part
    NoColumnHeader,  // measured lines before a column header: the part is left out
};

// The lines of a test's RAW parts, one after the other in the order of the parts.
class PartLineReader {
public:
    explicit PartLineReader(const PointCarry& carry = {}) : carry_(carry) {}
    // A part begins; going on within a part, the time format its column header named.
    void beginPart(long long cycle, std::optional<int> timeFormat = std::nullopt);
    // After PartLine::Point, point() is that point; its texts point into `line`.
    PartLine take(std::string_view line);
    const TestPoint& point() const { return point_; }
    const PointCarry& carry() const { return carry_; }
    std::optional<int> timeFormat() const { return timeFormat_; }

private:
    bool readPoint(std::string_view line);

    long long cycle_ = 0;
    std::optional<int> timeFormat_;
    bool noHeader_ = false;
    PointCarry carry_;
    TestPoint point_;
};

// Reads the parts in order and hands over every point that reads; lines that do not are
// counted per part. `clkCycles` are the cycles the CLK file lists: a part missing for any
// of them is named too. Returns the problems found, in the order of the parts.
std::vector<FileProblem> readTestPoints(const TestFiles& files,
                                        const std::set<long long>& clkCycles,
                                        const std::function<void(const TestPoint&)>& point);

}  // namespace vez::analysis
