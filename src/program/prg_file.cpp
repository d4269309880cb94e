/*
 * Converts a test program to and from a list of text lines and moves it between disk, the
 * channel's stored program and the editor. Saving and loading both walk the fields through
 * visitProgramFile, with a writer or a reader as the visitor. Loading parses into a copy and
 * replaces the stored program only after the whole text was read. Failures are posted as error
 * messages and returned as false.
 */
#include "program/prg_file.h"

#include <climits>

#include "core/number_text.h"
#include "core/program_fields.h"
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
        // A bad line only clears ok_ and leaves out as it was; the visit goes on, so the caller
        // must test ok() at the end. The range test comes before the narrowing: 3000000000 is
        // rejected, not wrapped.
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
        // Any non-zero integer reads as true, although the writer emits only 1 or 0.
        out = v != 0;
    }

private:
    std::string next() { return at_ < lines_.size() ? lines_[at_++] : std::string{}; }
    // Only a reference is held, so the lines must outlive the reader.
    const std::vector<std::string>& lines_;
    std::size_t at_ = 0;
    bool ok_ = true;
};

class LineWriter {
public:
    std::vector<std::string> lines;
    void text(std::string& v) { lines.push_back(v); }
    void integer(int& v) { lines.push_back(std::to_string(v)); }
    void flag(bool& v) { lines.emplace_back(v ? "1" : "0"); }
};

}  // namespace

std::vector<std::string> programFileLines(const TestProgram& p) {
    LineWriter out;
    out.lines.reserve(kProgramFileLines);
    // The visitor needs a program it may modify, because the reader writes through it; the copy
    // keeps p const.
    TestProgram copy = p;
    visitProgramFile(out, copy);
    // A member of a local is not moved implicitly on return; without std::move the whole list
    // would be copied.
    return std::move(out.lines);
}

std::optional<TestProgram> parseProgramFile(const std::vector<std::string>& lines,
                                            const TestProgram& base) {
    TestProgram p = base;
    LineReader in(lines);
    visitProgramFile(in, p);
    if (!in.ok()) return std::nullopt;
    return p;
}

bool saveProgramFile(Station& station, const std::string& path, const TextMeasure& measure) {
    const int c = station.programSet.selected;
    // This must come before the write, which takes the stored program. If the write fails, the
    // editor's values stay stored and only the label keeps its old text.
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
    // A failed load passes here too, so a bad file does not leave switching set.
    ed.showScheme = true;
    ed.switching = false;
    return loaded;
}

}  // namespace vez
