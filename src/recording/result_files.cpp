#include "recording/result_files.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "core/cp1251.h"
#include "core/durable_io.h"
#include "core/settings_file.h"
#include "recording/frame_undo.h"
#include "recording/raw_columns.h"
#include "recording/result_headers.h"

namespace vez {
namespace {

std::string number(int channel) { return std::to_string(channel + 1); }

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

bool writeLines(std::FILE* file, const LineList& lines) {
    return std::all_of(lines.begin(), lines.end(),
                       [file](const std::string& line) { return writeLine(file, line); });
}

// A result file kept open, with what its writers know of it.
struct KeptFile {
    OpenFile& file;
    bool& unsynced;  // lines went to it since it last reached the disk
    bool& failing;
    const std::string& path;
};

KeptFile rawKept(Station& station, int channel) {
    const auto c = static_cast<std::size_t>(channel);
    ChannelRecording& rec = station.recording[c];
    return {rec.rawFile, rec.rawUnsynced, rec.rawFailing,
            station.programSet.programs[c].rawFileName};
}

KeptFile clkKept(Station& station, int channel) {
    const auto c = static_cast<std::size_t>(channel);
    ChannelRecording& rec = station.recording[c];
    return {rec.clkFile, rec.clkUnsynced, rec.clkFailing,
            station.programSet.programs[c].clkFileName};
}

// Hands the buffered lines to the system. False when that failed; the file is closed then.
bool handOver(const KeptFile& kept) {
    if (std::fflush(kept.file.get()) == 0) return true;
    kept.unsynced = false;
    kept.file.reset();
    return false;
}

// After the file's lines went to the disk (`synced`, when any were owed there): makes sure the
// file is still the one its name leads to, for lines written into a file whose directory was
// removed or replaced are lost as surely as lines that never left. False when either failed;
// the file is closed then, and the next line reopens it.
bool settle(const KeptFile& kept, bool synced) {
    const bool checked = !kept.unsynced || stillAtPath(::fileno(kept.file.get()), kept.path);
    kept.unsynced = false;
    if (!synced || !checked) {
        kept.file.reset();
        return false;
    }
    kept.failing = false;
    return true;
}

// Hands the buffered lines to the system and, when lines went to the file since, to the disk.
// False when any of it failed.
bool commitKept(const Station& station, const KeptFile& kept) {
    if (!kept.file) return true;
    if (!handOver(kept)) return false;
    const bool owed = kept.unsynced && station.app.syncWrites;
    return settle(kept, !owed || syncFileData(::fileno(kept.file.get())));
}

// A file just created, with its first lines written: it and its name go to the disk at once.
// Files are created at a test's start, at a new part and after their directory came back,
// all rare next to the frames whose commits then need to sync only the data.
bool makeDurable(const Station& station, std::FILE* file, const std::string& path) {
    if (std::fflush(file) != 0) return false;
    return !station.app.syncWrites ||
           (syncFileData(::fileno(file)) && syncDirectory(directoryOf(path)));
}

// How opening a result file for appending went.
enum class Reopened { Failed, Kept, Rewritten, RewriteFailed };

// Opens a result file for appending. A file that is not there, or empty (deleted, or its
// directory removed and made again) is written afresh from its view, which holds the file's
// whole content up to and with the line being appended: no part begins without its header
// and no line given to the file before is lost with it.
Reopened openForAppend(const Station& station, OpenFile& file, const std::string& path,
                       const LineList& view, std::string_view text) {
    if (path.empty()) return Reopened::Failed;
    struct stat st {};
    const bool fresh = ::stat(path.c_str(), &st) != 0 || st.st_size == 0;
    file.reset(std::fopen(path.c_str(), "ab"));
    if (!file) return Reopened::Failed;
    if (!fresh) return Reopened::Kept;
    const bool endsWithText = !view.empty() && view.back() == text;
    if (!writeLines(file.get(), view) || (!endsWithText && !writeLine(file.get(), text)) ||
        !makeDurable(station, file.get(), path)) {
        file.reset();
        return Reopened::RewriteFailed;
    }
    return Reopened::Rewritten;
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

// A result file of the channel that could not take its lines.
void reportFlushFailure(Station& station, int channel, bool raw) {
    const auto c = static_cast<std::size_t>(channel);
    ChannelRecording& rec = station.recording[c];
    if (raw) {
        reportFailure(station, rec.rawFailing, rawWriteFailure(channel));
    } else {
        reportFailure(station, rec.clkFailing,
                      clkWriteFailure(channel, lastClkLineKind(station.views.clk[c])));
    }
}

void flushRawFile(Station& station, int channel) {
    if (!commitKept(station, rawKept(station, channel))) reportFlushFailure(station, channel, true);
}

// Appends to a file kept open, opening it in append mode first when needed; `view` ends with
// the line. Returns false after reporting the failure; a failed write closes the file.
bool appendKept(Station& station, OpenFile& file, bool& unsynced, bool& failing,
                const std::string& path, const LineList& view, std::string_view text,
                std::string openFailure, std::string writeFailure) {
    if (!file) {
        switch (openForAppend(station, file, path, view, text)) {
            case Reopened::Failed:
                reportFailure(station, failing, std::move(openFailure));
                return false;
            case Reopened::RewriteFailed:
                reportFailure(station, failing, std::move(writeFailure));
                return false;
            case Reopened::Rewritten:
                return true;
            case Reopened::Kept:
                break;
        }
    }
    if (!writeLine(file.get(), text)) {
        file.reset();
        reportFailure(station, failing, std::move(writeFailure));
        return false;
    }
    unsynced = true;
    return true;
}

// Creates the file and writes the header to the view and, while it works, to the file.
void writeHeader(Station& station, OpenFile& file, bool& unsynced, bool& failing,
                 const std::string& path, const std::vector<std::string>& lines, LineList& view,
                 bool toFile, const char* failure) {
    file.reset();
    unsynced = false;
    bool ok = true;
    if (toFile) {
        file = OpenFile(path.empty() ? nullptr : std::fopen(path.c_str(), "wb"));
        ok = file != nullptr;
    }
    for (const std::string& line : lines) {
        view.push_back(line);
        if (file && !writeLine(file.get(), line)) {
            file.reset();
            ok = false;
        }
    }
    if (file && !makeDurable(station, file.get(), path)) {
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
    writeHeader(station, rec.rawFile, rec.rawUnsynced, rec.rawFailing,
                station.programSet.programs[c].rawFileName, rawHeaderLines(station, channel), view,
                rec.saveCycle,
                "  Файл RAW-результатов измерений подготовить не удалось!");
}

bool appendRawLine(Station& station, int channel, std::string_view text) {
    const auto c = static_cast<std::size_t>(channel);
    ChannelRecording& rec = station.recording[c];
    if (!rec.saveCycle) return false;
    return appendKept(station, rec.rawFile, rec.rawUnsynced, rec.rawFailing,
               station.programSet.programs[c].rawFileName, station.views.raw[c].lines, text,
               "  Файл первичных данных для канала №" + number(channel) + " открыть не удалось!",
               rawWriteFailure(channel));
}

void writeClkHeader(Station& station, int channel, std::string_view startedAt) {
    const auto c = static_cast<std::size_t>(channel);
    ChannelRecording& rec = station.recording[c];
    writeHeader(station, rec.clkFile, rec.clkUnsynced, rec.clkFailing,
                station.programSet.programs[c].clkFileName,
                clkHeaderLines(station, channel, startedAt), station.views.clk[c], true,
                "  Файл CLK-результатов измерений подготовить не удалось!");
}

void appendClkLine(Station& station, int channel, std::string_view text, ClkLine kind) {
    const auto c = static_cast<std::size_t>(channel);
    ChannelRecording& rec = station.recording[c];
    appendKept(
        station, rec.clkFile, rec.clkUnsynced, rec.clkFailing,
        station.programSet.programs[c].clkFileName, station.views.clk[c], text,
        "  Файл CLK-результатов измерений для канала №" + number(channel) + " открыть не удалось!",
        clkWriteFailure(channel, kind));
}

void appendEndLine(Station& station, int channel, std::string_view text) {
    const auto c = static_cast<std::size_t>(channel);
    ChannelRecording& rec = station.recording[c];
    const TestProgram& program = station.programSet.programs[c];
    // The end of a test comes with a status frame, not a record frame: no commit follows.
    const auto append = [&](OpenFile& file, bool& unsynced, bool& failing, const std::string& path,
                            const LineList& view) {
        const Reopened how = file ? Reopened::Kept : openForAppend(station, file, path, view, text);
        if (how == Reopened::Kept && file) {
            unsynced = true;
            if (!writeLine(file.get(), text)) file.reset();
        }
        commitKept(station, {file, unsynced, failing, path});
    };
    if (rec.rawFile || rec.saveCycle) {
        append(rec.rawFile, rec.rawUnsynced, rec.rawFailing, program.rawFileName,
               station.views.raw[c].lines);
    }
    append(rec.clkFile, rec.clkUnsynced, rec.clkFailing, program.clkFileName, station.views.clk[c]);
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
    // Every file the frame wrote goes to the disk in one flush: with all channels recording, a
    // frame's points are in eight RAW files, and a flush for each in turn took longer than the
    // link's tick.
    struct Owed {
        int channel;
        bool raw;
        int fd;
    };
    std::vector<Owed> owed;
    for (int c = 0; c < kChannels; ++c) {
        for (const bool raw : {true, false}) {
            const KeptFile kept = raw ? rawKept(station, c) : clkKept(station, c);
            if (!kept.file) continue;
            if (!handOver(kept)) {
                reportFlushFailure(station, c, raw);
            } else if (kept.unsynced && station.app.syncWrites) {
                owed.push_back({c, raw, ::fileno(kept.file.get())});
            } else if (!settle(kept, true)) {
                reportFlushFailure(station, c, raw);
            }
        }
    }
    std::vector<int> fds;
    for (const Owed& o : owed) fds.push_back(o.fd);
    const std::vector<bool> synced = syncFilesData(fds);
    for (std::size_t i = 0; i < owed.size(); ++i) {
        const Owed& o = owed[i];
        if (!settle(o.raw ? rawKept(station, o.channel) : clkKept(station, o.channel), synced[i])) {
            reportFlushFailure(station, o.channel, o.raw);
        }
    }
}

void closeResultFiles(Station& station, int channel) {
    commitKept(station, rawKept(station, channel));
    commitKept(station, clkKept(station, channel));
    const auto c = static_cast<std::size_t>(channel);
    station.recording[c].rawFile.reset();
    station.recording[c].clkFile.reset();
}

void closeAllResultFiles(Station& station) {
    for (int c = 0; c < kChannels; ++c) closeResultFiles(station, c);
}

void periodicFlushTick(Station& station) {
    closeAllResultFiles(station);
    saveSettings(station);
}

}  // namespace vez
