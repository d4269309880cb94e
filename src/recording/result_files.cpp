#include "recording/result_files.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "core/cp1251.h"
#include "core/settings_file.h"
#include "recording/frame_undo.h"
#include "recording/raw_columns.h"
#include "recording/result_headers.h"

namespace vez {
namespace {

std::string number(int channel) { return std::to_string(channel + 1); }

OpenFile openFile(const std::string& path, bool truncate) {
    if (path.empty()) return nullptr;
    return OpenFile(std::fopen(path.c_str(), truncate ? "wb" : "ab"));
}

bool isAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char ch) { return static_cast<unsigned char>(ch) < 0x80; });
}

// One line with CR LF into the file's buffer. Lines of a record frame reach the
// system together when the frame is done; a write per line would cost more than
// the rest of the point's processing.
bool writeLine(std::FILE* file, std::string_view utf8) {
    const auto put = [file](std::string_view bytes) {
        return std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    };
    return (isAscii(utf8) ? put(utf8) : put(utf8ToCp1251(utf8))) && put("\r\n");
}

// Hands the buffered lines to the system. False when they could not go; the file
// is closed then, and the next line reopens it. Success shows the file works.
bool flushKept(OpenFile& file, bool& failing) {
    if (!file) return true;
    if (std::fflush(file.get()) != 0) {
        file.reset();
        return false;
    }
    failing = false;
    return true;
}

std::string rawWriteFailure(int channel) {
    return "  Не удалось добавить результаты измерений в файл первичных данных для канала №" +
           number(channel) + "!";
}

std::string clkWriteFailure(int channel, ClkLine kind) {
    const std::string what =
        kind == ClkLine::Step ? "пошаговых результатов измерений" : "CLK-результатов измерений";
    return "  Не удалось добавить данные в файл " + what + " для канала №" + number(channel) + "!";
}

// The CLK view holds every line given to the file, so its last line is the last
// one a failed flush lost, and names the failure as a failed write of it would.
ClkLine lastClkLineKind(const LineList& view) {
    const std::string_view last = view.empty() ? std::string_view{} : std::string_view(view.back());
    const bool stepLine = !last.empty() && columnText(last, kGeneralMarkColumn) != kGeneralMark;
    return stepLine ? ClkLine::Step : ClkLine::Other;
}

// Shows a failure unless this file's failure is already showing.
void reportFailure(Station& station, bool& failing, std::string text) {
    noteFrameWriteFailure(station);
    if (!failing) station.messages.post(std::move(text), MessageKind::Error);
    failing = true;
}

void flushRawFile(Station& station, int channel) {
    ChannelRecording& rec = station.recording[static_cast<std::size_t>(channel)];
    if (!flushKept(rec.rawFile, rec.rawFailing)) {
        reportFailure(station, rec.rawFailing, rawWriteFailure(channel));
    }
}

void flushClkFile(Station& station, int channel) {
    const auto c = static_cast<std::size_t>(channel);
    ChannelRecording& rec = station.recording[c];
    if (!flushKept(rec.clkFile, rec.clkFailing)) {
        reportFailure(station, rec.clkFailing,
                      clkWriteFailure(channel, lastClkLineKind(station.views.clk[c])));
    }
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
    // Headers are written at the start too, outside any record frame.
    if (file && std::fflush(file.get()) != 0) {
        file.reset();
        ok = false;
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

bool appendRawLine(Station& station, int channel, std::string_view text) {
    const auto c = static_cast<std::size_t>(channel);
    ChannelRecording& rec = station.recording[c];
    if (!rec.saveCycle) return false;
    return appendKept(station, rec.rawFile, rec.rawFailing, station.programSet.programs[c].rawFileName,
               text,
               "  Файл первичных данных для канала №" + number(channel) + " открыть не удалось!",
               rawWriteFailure(channel));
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
    appendKept(
        station, rec.clkFile, rec.clkFailing, station.programSet.programs[c].clkFileName, text,
        "  Файл CLK-результатов измерений для канала №" + number(channel) + " открыть не удалось!",
        clkWriteFailure(channel, kind));
}

void appendEndLine(Station& station, int channel, std::string_view text) {
    const auto c = static_cast<std::size_t>(channel);
    ChannelRecording& rec = station.recording[c];
    const TestProgram& program = station.programSet.programs[c];
    const auto append = [&](OpenFile& file, const std::string& path) {
        if (!file) file = openFile(path, false);
        // The end of a test comes with a status frame, not a record frame: no flush follows.
        if (file && !(writeLine(file.get(), text) && std::fflush(file.get()) == 0)) file.reset();
    };
    if (rec.rawFile || rec.saveCycle) append(rec.rawFile, program.rawFileName);
    append(rec.clkFile, program.clkFileName);
}

std::intmax_t resultFileSize(const OpenFile& file, const std::string& path) {
    struct stat st {};
    if (file && ::fstat(::fileno(file.get()), &st) == 0) return st.st_size;
    std::error_code ec;
    if (path.empty() || !std::filesystem::is_regular_file(path, ec)) return -1;
    const auto size = std::filesystem::file_size(path, ec);
    return ec ? -1 : static_cast<std::intmax_t>(size);
}

void closeRawFile(Station& station, int channel) {
    flushRawFile(station, channel);
    station.recording[static_cast<std::size_t>(channel)].rawFile.reset();
}

void flushResultFiles(Station& station) {
    for (int c = 0; c < kChannels; ++c) {
        flushRawFile(station, c);
        flushClkFile(station, c);
    }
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
