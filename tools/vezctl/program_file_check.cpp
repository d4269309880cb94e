/*
 * Loads a .prg file into a channel's program, but first walks its lines to find a reason it cannot
 * be used. loadProgramChecked probes the file, reads its lines and hands a LineCheck to
 * visitProgramFile, which calls it with the fields in file order. LineCheck reads one line per
 * call and keeps the first problem, naming the field through fieldName. The real load into the
 * station comes only after that walk has found nothing.
 */
#include "program_file_check.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <utility>
#include <vector>

#include "core/number_text.h"
#include "core/program_fields.h"
#include "core/text_file.h"
#include "program/prg_file.h"

namespace vez::ctl {
namespace {

// The field at `field`, by the name the editor gives it.
std::string fieldName(const TestProgram& p, const void* field) {
    for (std::size_t s = 0; s < p.steps.size(); ++s) {
        const ProgramStep& st = p.steps[s];
        // Fields are told apart by address, so `field` must lie inside this very `p`; the same
        // field of a copy would match nothing here.
        const std::pair<const void*, const char*> names[] = {{&st.typeIndex, "type"},
                                                             {&st.value1Text, "value 1"},
                                                             {&st.unit1, "unit 1"},
                                                             {&st.value2Text, "value 2"},
                                                             {&st.unit2, "unit 2"},
                                                             {&st.value3Text, "value 3"},
                                                             {&st.unit3, "unit 3"},
                                                             {&st.minusDu, "-dU"},
                                                             {&st.currentRange, "current range"},
                                                             {&st.esrPeriod, "ESR period"},
                                                             {&st.esrDuration, "ESR duration"}};
        for (const auto& [at, name] : names) {
            if (at == field) return "step " + std::to_string(s + 1) + " " + name;
        }
    }
    const std::pair<const void*, const char*> names[] = {
        {&p.cyclesText, "cycles"},
        {&p.uMinText, "U min"},
        {&p.uMaxText, "U max"},
        {&p.iChMaxText, "charge current limit"},
        {&p.iChMaxUnit, "its unit"},
        {&p.iDchMaxText, "discharge current limit"},
        {&p.iDchMaxUnit, "its unit"},
        {&p.duText, "-dU"},
        {&p.duUnit, "its unit"},
        {&p.dataPeriod, "data period"},
        {&p.objectName, "object"},
        {&p.cycleFileOn, "cycle file"},
        {&p.cycleFileMode, "cycle file mode"},
        {&p.saveEvery, "save every"},
        {&p.saveLog, "save log"},
        {&p.timeFormat, "time format"}};
    for (const auto& [at, name] : names) {
        if (at == field) return name;
    }
    // Reached by a field that neither table lists; the message still carries its line number.
    return "field";
}

// Walks the file's lines beside the fields they fill, in the order the file keeps them, and
// stops at the first that cannot be used.
class LineCheck {
public:
    // Both arguments are kept by reference and must outlive the check. `program` has to be the
    // object whose fields are visited, or the names and the object name's exemption from the comma
    // rule are lost.
    LineCheck(const std::vector<std::string>& lines, const TestProgram& program)
        : lines_(lines), program_(program) {}
    const std::optional<std::string>& problem() const { return problem_; }

    void integer(int& field) {
        const std::string& text = next();
        const auto v = parseInteger(text);
        // A number outside int is refused like a text that is no number: 3000000000 fails here
        // where int has 32 bits.
        if (!v || *v < INT_MIN || *v > INT_MAX) fail(field, "is not a whole number");
    }
    void flag(bool& field) {
        const std::string& text = next();
        if (!parseInteger(text)) fail(field, "is not 0 or 1");
    }
    void text(std::string& field) {
        const std::string& text = next();
        // Numbers take ".": a comma is never part of one (the object's name may hold one).
        if (&field != &program_.objectName && text.find(',') != std::string::npos) {
            fail(field, "has a decimal comma; numbers are written with '.'");
        }
    }

private:
    // The count goes up even past the end of the file, and that is how fail() tells a missing line
    // from a bad one: with 3 lines, the fourth call leaves line_ at 4. The static string gives
    // such a call something valid to refer to.
    const std::string& next() {
        static const std::string missing;
        ++line_;
        return line_ <= lines_.size() ? lines_[line_ - 1] : missing;
    }
    template <class Field>
    void fail(const Field& field, const char* why) {
        // Nothing here can tell the visitor to stop, so later failures still arrive and are
        // dropped.
        if (problem_) return;
        const std::string name = fieldName(program_, &field);
        problem_ = line_ > lines_.size() ? "line " + std::to_string(line_) + " (" + name +
                                               ") is missing: the file has " +
                                               std::to_string(lines_.size()) + " lines"
                                         : "line " + std::to_string(line_) + " (" + name + ") \"" +
                                               lines_[line_ - 1] + "\" " + why;
    }

    const std::vector<std::string>& lines_;
    const TestProgram& program_;
    std::size_t line_ = 0;
    std::optional<std::string> problem_;
};

}  // namespace

std::optional<std::string> loadProgramChecked(Station& station, int c, const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    // Opening a directory read-only succeeds, so fstat has to single it out and EISDIR is supplied
    // by hand. errno is read straight after open, before another call can change it. If fstat
    // itself fails, the reason stays 0 and the read below decides.
    const int why = fd < 0 ? errno : ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) ? EISDIR : 0;
    if (fd >= 0) ::close(fd);
    if (why != 0) return "the program file " + path + " cannot be opened: " + std::strerror(why);
    const auto lines = readTextFile(path);
    if (!lines) return "the program file " + path + " cannot be read";
    // The walk needs fields it can refer to, and a copy keeps the station's program out of it. The
    // check and the visitor must share this one copy, because fields are named by address.
    TestProgram fields = station.programSet.programs[static_cast<std::size_t>(c)];
    LineCheck check(*lines, fields);
    visitProgramFile(check, fields);
    // Returning here leaves the channel's program as it was, since nothing has been loaded yet.
    if (check.problem()) return "the program file " + path + ": " + *check.problem();
    // When the loader refuses, the station's message queue is emptied, including anything queued
    // earlier, and the caller gets the returned text instead.
    if (!loadProgramInto(station, c, path)) {
        while (!station.messages.empty()) station.messages.take();
        return "the program file " + path + " cannot be loaded";
    }
    return std::nullopt;
}

}  // namespace vez::ctl
