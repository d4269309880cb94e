#include "recording/result_files.h"

#include <algorithm>
#include <string>

#include "core/cp1251.h"
#include "core/settings_file.h"
#include "recording/result_headers.h"

namespace vez {
namespace {

std::string number(int channel) { return std::to_string(channel + 1); }

OpenFile openFile(const std::string& path, bool truncate) {
    if (path.empty()) return nullptr;
    return OpenFile(std::fopen(path.c_str(), truncate ? "wb" : "ab"));
}

// One line with CR LF, handed to the system at once so that a crash of the
// workstation loses no point already shown.
bool writeLine(std::FILE* file, std::string_view utf8) {
    const bool ascii = std::all_of(utf8.begin(), utf8.end(),
                                   [](char ch) { return static_cast<unsigned char>(ch) < 0x80; });
    std::string bytes = ascii ? std::string(utf8) : utf8ToCp1251(utf8);
    bytes += "\r\n";
    return std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size() &&
           std::fflush(file) == 0;
}

// Shows a failure unless this file's failure is already showing.
void reportFailure(Station& station, bool& failing, std::string text) {
    if (!failing) station.messages.post(std::move(text), MessageKind::Error);
    failing = true;
}

// Appends to a file kept open, opening it in append mode first when needed.
// Returns false after reporting the failure; a failed write closes the file.
bool appendKept(Station& station, OpenFile& file, bool& failing, const std::string& path,
                std::string_view text, std::string openFailure, std::string writeFailure) {
    if (!file) file = openFile(path, false);
    if (!file) {
        reportFailure(station, failing, std::move(openFailure));
        return false;
    }
    if (!writeLine(file.get(), text)) {
        file.reset();
        reportFailure(station, failing, std::move(writeFailure));
        return false;
    }
    failing = false;
    return true;
}

// Creates the file and writes the header to the view and, while it works, to the file.
void writeHeader(Station& station, OpenFile& file, bool& failing, const std::string& path,
                 const std::vector<std::string>& lines, LineList& view, bool toFile,
                 const char* failure) {
    file.reset();
    bool ok = true;
    if (toFile) {
        file = openFile(path, true);
        ok = file != nullptr;
    }
    for (const std::string& line : lines) {
        view.push_back(line);
        if (file && !writeLine(file.get(), line)) {
            file.reset();
            ok = false;
        }
    }
    if (ok) {
        failing = false;
    } else {
        reportFailure(station, failing, failure);
    }
}

}  // namespace

void writeRawHeader(Station& station, int channel) {
    const auto c = static_cast<std::size_t>(channel);
    ChannelRecording& rec = station.recording[c];
    LineList& view = station.views.raw[c].lines;
    view.clear();
    writeHeader(station, rec.rawFile, rec.rawFailing, station.programSet.programs[c].rawFileName,
                rawHeaderLines(station, channel), view, rec.saveCycle,
                "  Файл RAW-результатов измерений подготовить не удалось!");
}

void appendRawLine(Station& station, int channel, std::string_view text) {
    const auto c = static_cast<std::size_t>(channel);
    ChannelRecording& rec = station.recording[c];
    if (!rec.saveCycle) return;
    appendKept(station, rec.rawFile, rec.rawFailing, station.programSet.programs[c].rawFileName,
               text,
               "  Файл первичных данных для канала №" + number(channel) + " открыть не удалось!",
               "  Не удалось добавить результаты измерений в файл первичных данных для канала №" +
                   number(channel) + "!");
}

void writeClkHeader(Station& station, int channel, std::string_view startedAt) {
    const auto c = static_cast<std::size_t>(channel);
    ChannelRecording& rec = station.recording[c];
    writeHeader(station, rec.clkFile, rec.clkFailing, station.programSet.programs[c].clkFileName,
                clkHeaderLines(station, channel, startedAt), station.views.clk[c], true,
                "  Файл CLK-результатов измерений подготовить не удалось!");
}

void appendClkLine(Station& station, int channel, std::string_view text, ClkLine kind) {
    const auto c = static_cast<std::size_t>(channel);
    ChannelRecording& rec = station.recording[c];
    const std::string what =
        kind == ClkLine::Step ? "пошаговых результатов измерений" : "CLK-результатов измерений";
    appendKept(
        station, rec.clkFile, rec.clkFailing, station.programSet.programs[c].clkFileName, text,
        "  Файл CLK-результатов измерений для канала №" + number(channel) + " открыть не удалось!",
        "  Не удалось добавить данные в файл " + what + " для канала №" + number(channel) + "!");
}

void appendEndLine(Station& station, int channel, std::string_view text) {
    const auto c = static_cast<std::size_t>(channel);
    ChannelRecording& rec = station.recording[c];
    const TestProgram& program = station.programSet.programs[c];
    const auto append = [&](OpenFile& file, const std::string& path) {
        if (!file) file = openFile(path, false);
        if (file && !writeLine(file.get(), text)) file.reset();
    };
    if (rec.rawFile || rec.saveCycle) append(rec.rawFile, program.rawFileName);
    append(rec.clkFile, program.clkFileName);
}

void closeResultFiles(Station& station, int channel) {
    ChannelRecording& rec = station.recording[static_cast<std::size_t>(channel)];
    rec.rawFile.reset();
    rec.clkFile.reset();
}

void closeAllResultFiles(Station& station) {
    for (int c = 0; c < kChannels; ++c) closeResultFiles(station, c);
}

void periodicFlushTick(Station& station) {
    closeAllResultFiles(station);
    saveSettings(station);
}

}  // namespace vez
