/*
 * Turns the text lines of a test's RAW parts into measured points with a running test time.
 * readTestPoints goes through the parts in the order given, PartReader feeds their lines to one
 * PartLineReader, and that sorts each line and parses the measured ones. The position in the test
 * lives in carry_, which passes from point to point and from part to part, so the parts must come
 * in ascending cycle order, with beginPart called before the lines of each. Trouble with a part
 * becomes a FileProblem, and reading goes on with the next part.
 */
#include "analysis/test_points.h"

#include <array>
#include <optional>

#include "analysis/line_stream.h"
#include "core/number_text.h"
#include "recording/raw_columns.h"
#include "recording/time_field.h"

namespace vez::analysis {
namespace {

constexpr int kTimeFormats = 5;

std::string_view trimmed(std::string_view s) {
    const std::size_t from = s.find_first_not_of(' ');
    if (from == std::string_view::npos) return {};
    return s.substr(from, s.find_last_not_of(' ') + 1 - from);
}

// The time format a column header line names, by its time column.
std::optional<int> headerTimeFormat(std::string_view line) {
    // Only the time column is compared here, so a difference elsewhere in the header does not
    // matter; the first format that matches wins.
    for (int f = 0; f < kTimeFormats; ++f) {
        if (columnText(line, kTimeColumn) == columnText(rawColumnHeader(f), kTimeColumn)) return f;
    }
    return std::nullopt;
}

// One part after another, through the line reader: what went wrong with each part.
class PartReader {
public:
    explicit PartReader(const std::function<void(const TestPoint&)>& point) : point_(point) {}

    // Reads the part; a problem when it could not be read whole.
    std::optional<FileProblem> read(const RawPart& part) {
        lines_.beginPart(part.cycle);
        bool noHeader = false;
        long long badLines = 0;
        const bool readable = forEachLine(part.path, [&](std::string_view line) {
            switch (lines_.take(line)) {
                case PartLine::Point: point_(lines_.point()); break;
                case PartLine::Damaged: ++badLines; break;
                case PartLine::NoColumnHeader: noHeader = true; break;
                case PartLine::ColumnHeader:
                case PartLine::Text: break;
            }
        });
        // One problem is named per part: an unreadable file hides a missing header, and that hides
        // bad lines. Points handed over before the trouble showed stay handed over.
        if (!readable) return FileProblem{part.path, FileProblem::Kind::Unreadable, 0};
        if (noHeader) return FileProblem{part.path, FileProblem::Kind::NoColumnHeader, 0};
        if (badLines > 0) return FileProblem{part.path, FileProblem::Kind::BadLines, badLines};
        return std::nullopt;
    }

private:
    const std::function<void(const TestPoint&)>& point_;
    PartLineReader lines_;
};

}  // namespace

void PartLineReader::beginPart(long long cycle, std::optional<int> timeFormat) {
    cycle_ = cycle;
    timeFormat_ = timeFormat;
    noHeader_ = false;
}

PartLine PartLineReader::take(std::string_view line) {
    // Once set, this lasts until beginPart: later lines of the part give no point, even after a
    // good column header.
    if (noHeader_) return PartLine::NoColumnHeader;
    if (isColumnHeader(line)) {
        timeFormat_ = headerTimeFormat(line);
        noHeader_ = !timeFormat_;
        return noHeader_ ? PartLine::NoColumnHeader : PartLine::ColumnHeader;
    }
    const auto cycle = readInteger(line, kCycleColumn);
    // Header texts and end-of-test lines start without a cycle number.
    if (!cycle) return PartLine::Text;
    if (!timeFormat_) {
        noHeader_ = true;
        return PartLine::NoColumnHeader;
    }
    // The cycle is compared first, so a line of another cycle does not reach readPoint and leaves
    // carry_ as it was.
    return *cycle == cycle_ && readPoint(line) ? PartLine::Point : PartLine::Damaged;
}

bool PartLineReader::readPoint(std::string_view line) {
    const auto step = readInteger(line, kStepColumn);
    const std::string_view time = columnText(line, kTimeColumn);
    const std::array<Column, 5> columns = {kVoltageColumn, kCurrentColumn, kEsrColumn,
                                           kChargeColumn, kEnergyColumn};
    // The texts are kept for the CSV file; each is read as readNumber reads its column.
    std::array<std::string_view, 5> texts;
    std::array<double, 5> values{};
    for (std::size_t k = 0; k < columns.size(); ++k) {
        texts[k] = trimmed(columnText(line, columns[k]));
        const auto v = parseNumber(texts[k], std::chars_format::fixed);
        if (!v) return false;
        values[k] = *v;
    }
    // The checks come before carry_ and point_ change, so after a damaged line the next point
    // still counts its time and differences from the last good one.
    if (!step || time.find_first_not_of(' ') == std::string_view::npos) return false;
    TestPoint p;
    p.cycle = cycle_;
    p.step = static_cast<int>(*step);
    p.mode = columnText(line, kModeColumn);
    p.stepSeconds = readTimeField(time, *timeFormat_);
    p.stepStart = p.cycle != carry_.cycle || p.step != carry_.step;
    if (p.stepStart) {
        // A step that ended at 3600 s with nothing before it makes elapsed 3600; the next step's
        // first point at 10 s then gets testSeconds 3610. Clearing the other fields makes its
        // dSeconds 10, counted from the step's beginning.
        carry_.elapsed += carry_.stepSeconds;
        carry_ = {-1, 0, 0, 0, 0, carry_.elapsed};
    }
    p.testSeconds = carry_.elapsed + p.stepSeconds;
    p.volts = values[0];
    p.amps = values[1] / 1000;
    p.ohms = values[2];
    p.charge = values[3] / 1000;
    p.energy = values[4] / 1000;
    p.dSeconds = p.stepSeconds - carry_.stepSeconds;
    p.dCharge = p.charge - carry_.charge;
    p.dEnergy = p.energy - carry_.energy;
    p.texts = {texts[0], texts[1], texts[2], texts[3], texts[4]};
    carry_ = {p.cycle, p.step, p.stepSeconds, p.charge, p.energy, carry_.elapsed};
    point_ = p;
    return true;
}

std::vector<FileProblem> readTestPoints(const TestFiles& files,
                                        const std::set<long long>& clkCycles,
                                        const std::function<void(const TestPoint&)>& point) {
    std::vector<FileProblem> problems;
    std::set<long long> missing = clkCycles;
    PartReader reader(point);
    for (const RawPart& part : files.parts) {
        // Missing parts are named where they would have been read.
        for (auto it = missing.begin(); it != missing.end() && *it < part.cycle;) {
            problems.push_back({rawPartPath(files.name, *it), FileProblem::Kind::Missing, 0});
            it = missing.erase(it);
        }
        missing.erase(part.cycle);
        if (auto problem = reader.read(part)) problems.push_back(std::move(*problem));
    }
    // What is left lies past the last part, or there were no parts.
    for (const long long cycle : missing) {
        problems.push_back({rawPartPath(files.name, cycle), FileProblem::Kind::Missing, 0});
    }
    return problems;
}

}  // namespace vez::analysis
