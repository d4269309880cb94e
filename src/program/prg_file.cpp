#include "program/prg_file.h"

#include <climits>

#include "core/text_file.h"
#include "program/editor.h"

namespace vez {
namespace {

constexpr const char* kSaveFailed = "  Файл программы тестирования сохранить не удалось!";
constexpr const char* kOpenFailed = "  Файл программы тестирования открыть не удалось!";
constexpr const char* kDataFailed =
    "  Данные из Файла программы тестирования загрузить не удалось!";

// Reads lines in order; a line past the end is an empty text.
class LineReader {
public:
    explicit LineReader(const std::vector<std::string>& lines) : lines_(lines) {}
    bool ok() const { return ok_; }
    void text(std::string& out) { out = next(); }
    void integer(int& out) {
        const auto v = parseInteger(next());
        if (!v || *v < INT_MIN || *v > INT_MAX) {
            ok_ = false;
            return;
        }
        out = static_cast<int>(*v);
    }
    void flag(bool& out) {
        int v = 0;
        integer(v);
        out = v != 0;
    }

private:
    std::string next() { return at_ < lines_.size() ? lines_[at_++] : std::string{}; }
    const std::vector<std::string>& lines_;
    std::size_t at_ = 0;
    bool ok_ = true;
};

}  // namespace

std::vector<std::string> programFileLines(const TestProgram& p) {
    std::vector<std::string> lines;
    lines.reserve(kProgramFileLines);
    auto num = [&](int v) { lines.push_back(std::to_string(v)); };
    for (const ProgramStep& st : p.steps) {
        num(st.typeIndex);
        lines.push_back(st.value1Text);
        num(st.unit1);
        lines.push_back(st.value2Text);
        num(st.unit2);
        lines.push_back(st.value3Text);
        num(st.unit3);
        num(st.minusDu);
        num(st.currentRange);
        num(st.esrPeriod);
        num(st.esrDuration);
    }
    lines.push_back(p.cyclesText);
    lines.push_back(p.uMinText);
    lines.push_back(p.uMaxText);
    lines.push_back(p.iChMaxText);
    num(p.iChMaxUnit);
    lines.push_back(p.iDchMaxText);
    num(p.iDchMaxUnit);
    lines.push_back(p.duText);
    num(p.duUnit);
    num(p.dataPeriod);
    lines.push_back(p.objectName);
    num(p.cycleFileOn);
    num(p.cycleFileMode);
    num(p.saveEvery);
    num(p.saveLog);
    num(p.timeFormat);
    return lines;
}

std::optional<TestProgram> parseProgramFile(const std::vector<std::string>& lines,
                                            const TestProgram& base) {
    TestProgram p = base;
    LineReader in(lines);
    for (ProgramStep& st : p.steps) {
        in.integer(st.typeIndex);
        in.text(st.value1Text);
        in.integer(st.unit1);
        in.text(st.value2Text);
        in.integer(st.unit2);
        in.text(st.value3Text);
        in.integer(st.unit3);
        in.flag(st.minusDu);
        in.integer(st.currentRange);
        in.integer(st.esrPeriod);
        in.integer(st.esrDuration);
    }
    in.text(p.cyclesText);
    in.text(p.uMinText);
    in.text(p.uMaxText);
    in.text(p.iChMaxText);
    in.integer(p.iChMaxUnit);
    in.text(p.iDchMaxText);
    in.integer(p.iDchMaxUnit);
    in.text(p.duText);
    in.integer(p.duUnit);
    in.integer(p.dataPeriod);
    in.text(p.objectName);
    in.flag(p.cycleFileOn);
    in.integer(p.cycleFileMode);
    in.integer(p.saveEvery);
    in.flag(p.saveLog);
    in.integer(p.timeFormat);
    if (!in.ok()) return std::nullopt;
    return p;
}

bool saveProgramFile(Station& station, const std::string& path, const TextMeasure& measure) {
    const int c = station.programSet.selected;
    storeEditor(station, c);
    if (!writeTextFile(path, programFileLines(station.programSet.programs[c]))) {
        station.messages.post(kSaveFailed, MessageKind::Error);
        return false;
    }
    station.editor.programFileLabel = shortenPath(path, kProgramLabelWidth, measure);
    return true;
}

bool loadProgramInto(Station& station, int channel, const std::string& path) {
    const auto lines = readTextFile(path);
    if (!lines) {
        station.messages.post(kOpenFailed, MessageKind::Error);
        return false;
    }
    TestProgram& target = station.programSet.programs[channel];
    const auto program = parseProgramFile(*lines, target);
    if (!program) {
        station.messages.post(kDataFailed, MessageKind::Error);
        return false;
    }
    target = *program;
    return true;
}

bool loadProgramFile(Station& station, const std::string& path, const TextMeasure& measure) {
    ProgramEditorState& ed = station.editor;
    ed.switching = true;
    ed.schemeGroupShown = false;
    const int c = station.programSet.selected;
    const bool loaded = loadProgramInto(station, c, path);
    if (loaded) {
        ed.programFileLabel = shortenPath(path, kProgramLabelWidth, measure);
        showProgram(station, c);
        refreshEditor(station, measure);
    }
    ed.showScheme = true;
    ed.switching = false;
    return loaded;
}

}  // namespace vez
