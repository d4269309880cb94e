/*
 * Checks a start asked by a request, puts its program onto the channel and starts the test. The
 * calls go in order: prepareRemoteStart runs remoteStartRefusal, which changes nothing, then fills
 * the channel and asks prepareStartOn. startRemoteTest may follow only when no reason came back,
 * since startTest is given no channel and works on the station as prepared. Reasons come back as
 * text, and an empty optional means go on.
 */
#include "control/remote_start.h"

#include <algorithm>
#include <filesystem>

#include "core/cp1251.h"
#include "core/device_model.h"
#include "core/text_file.h"
#include "program/editor.h"
#include "program/prg_file.h"
#include "recording/result_headers.h"
#include "recording/test_commands.h"
#include "recording/test_start.h"

namespace vez::control {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kTxt = ".txt";

std::string channelText(int c) { return "channel " + std::to_string(c); }

// NAME.txt in the working directory, in letters the settings file (CP1251) holds as they are:
// a name it would change would lead a restarted workstation to other files.
bool bareTextName(const std::string& name) {
    // The cast matters where char is signed: without it the UTF-8 bytes of Cyrillic letters would
    // be negative and pass for control characters.
    const bool controls = std::any_of(
        name.begin(), name.end(), [](char ch) { return static_cast<unsigned char>(ch) < 0x20; });
    // The size check comes first: it keeps the subtraction below from wrapping and front() from an
    // empty string, and it refuses ".txt" alone.
    return name.size() > kTxt.size() &&
           name.compare(name.size() - kTxt.size(), kTxt.size(), kTxt) == 0 &&
           name.find('/') == std::string::npos && name.find('\\') == std::string::npos &&
           name.front() != '.' && !controls && cp1251ToUtf8(utf8ToCp1251(name)) == name;
}

// Why the result file of `path` (NAME.txt) is not new: a part or the CLK file of it exists, or
// another channel records into it.
std::optional<std::string> notNew(const Station& station, const std::string& path) {
    const std::string base = path.substr(0, path.size() - kTxt.size());
    for (const char* suffix : {"-00000001.txt", "-CLK.txt"}) {
        std::error_code ec;
        // For cell.txt the files looked for are cell-00000001.txt and cell-CLK.txt. A check that
        // fails counts as found, so a start is refused when the disk gives no clear answer.
        if (fs::exists(base + suffix, ec) || ec) {
            return "the result file " + fs::path(path).filename().string() + " exists already";
        }
    }
    for (int k = 0; k < kChannels; ++k) {
        const std::string& raw =
            station.programSet.programs[static_cast<std::size_t>(k)].rawFileName;
        // The dash closes the name: base cell1 does not match a channel that records into
        // cell10-00000001.txt.
        if (raw.rfind(base + "-", 0) == 0) {
            return "the result file " + fs::path(path).filename().string() + " is in use on " +
                   channelText(k + 1);
        }
    }
    return std::nullopt;
}

std::optional<TestProgram> programOf(const Station& station, const RemoteRequest& r) {
    const TestProgram& base = station.programSet.programs[static_cast<std::size_t>(r.channel - 1)];
    auto program = parseProgramFile(decodeTextLines(r.program), base);
    if (program) program->objectName = r.objectName;
    return program;
}

}  // namespace

bool operatorEditing(const Station& station, int c) {
    if (station.programSet.selected != c) return false;
    TestProgram stored = station.programSet.programs[static_cast<std::size_t>(c)];
    // The editor's form is laid over a copy of the stored program, so the copy differs from the
    // original only where something typed is not stored yet.
    copyEditedForm(station.editor.controls, stored);
    return !(stored == station.programSet.programs[static_cast<std::size_t>(c)]);
}

std::string remoteResultPath(const Station& station, const RemoteRequest& request) {
    // The path is made absolute and freed of "." and ".." parts because notNew compares it with
    // the channels' file names as text.
    return (fs::absolute(station.app.settingsDir) / request.resultFile).lexically_normal().string();
}

std::optional<std::string> remoteStartRefusal(const Station& station, const RemoteRequest& r,
                                              bool allowed) {
    if (!allowed) return std::string("remote control is not allowed on this workstation");
    const int channels = modelChannels(station.device.deviceType);
    // This must come before the checks below, which use channel - 1 as an index. In the same way
    // bareTextName must pass before notNew, which cuts four characters off the name's end.
    if (r.channel < 1 || r.channel > channels) {
        return "the analyzer has no " + channelText(r.channel);
    }
    if (operatorEditing(station, r.channel - 1)) {
        return "the operator is editing the program of " + channelText(r.channel) +
               " at the workstation";
    }
    if (r.objectName.empty()) return std::string("the object's name is empty");
    if (!bareTextName(r.resultFile)) {
        return "the result file must be named NAME.txt, without a folder, in letters of "
               "Windows-1251, not '" +
               r.resultFile + "'";
    }
    if (auto taken = notNew(station, remoteResultPath(station, r))) return taken;
    if (!programOf(station, r)) {
        return "the program " + r.programName + " does not read as a program file (.prg)";
    }
    return std::nullopt;
}

std::optional<std::string> prepareRemoteStart(Station& station, const RemoteRequest& r,
                                              bool allowed) {
    if (auto refusal = remoteStartRefusal(station, r, allowed)) return refusal;
    const int c = r.channel - 1;
    const auto ci = static_cast<std::size_t>(c);
    // These four are copied before the station changes, so that a refusal by prepareStartOn can
    // put them back.
    const TestProgram before = station.programSet.programs[ci];
    const TestProgram controls = station.editor.controls;
    const int selected = station.programSet.selected;
    const bool held = station.channels[ci].holdFinalise;
    // As a click on another channel does: what the operator typed for the channel shown is kept.
    storeEditor(station, selected);
    // The dereference relies on remoteStartRefusal having read the same program text above.
    station.programSet.programs[ci] = *programOf(station, r);
    auto refusal = prepareStartOn(station, c, remoteResultPath(station, r));
    if (refusal) {
        station.programSet.programs[ci] = before;
        station.editor.controls = controls;
        station.programSet.selected = selected;
        station.channels[ci].holdFinalise = held;
    }
    return refusal;
}

void startRemoteTest(Station& station, const RemoteRequest& request) {
    const bool protectionOff = station.editor.protectionOff;
    // startTest must see the flag cleared, and the operator's value must come back after it, so
    // the copy is taken first.
    station.editor.protectionOff = false;
    startTest(station, currentDateTimeText());
    station.editor.protectionOff = protectionOff;
    station.messages.post(remoteStartMessage(request));
}

std::string remoteStartMessage(const RemoteRequest& request) {
    return "Испытание запущено удалённо: " + request.requestedBy;
}

}  // namespace vez::control
