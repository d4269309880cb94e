#include "recording/checkpoint.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

#include "core/atomic_file.h"
#include "core/settings_layout.h"
#include "recording/frame_undo.h"
#include "recording/history.h"
#include "recording/result_files.h"
#include "recording/result_headers.h"

namespace vez {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kHeader = "VEZ recording checkpoint 1";
constexpr std::size_t kPartSuffix = 12;  // "nnnnnnnn.txt" after a test's base name

std::string checkpointPath(const std::string& settingsDir) {
    return settingsDir + "/" + kCheckpointFileName;
}

// One value per line, reals in their shortest exact form.
class Writer {
public:
    std::string out;

    void line(std::string_view s) { out.append(s).push_back('\n'); }
    void flag(bool& b) { line(b ? "1" : "0"); }
    void integer(int& i) { line(std::to_string(i)); }
    void bounded(int& i, int, int) { integer(i); }
    void real(double& d) {
        char buf[32];
        const auto end = std::to_chars(buf, buf + sizeof buf, d).ptr;
        line(std::string_view(buf, static_cast<std::size_t>(end - buf)));
    }
    void text(std::string& t) {
        std::string one = t;
        for (char& ch : one) {
            if (ch == '\r' || ch == '\n') ch = ' ';
        }
        line(one);
    }
};

// Reads what Writer wrote; any value that does not read exactly fails the whole file.
class Reader {
public:
    explicit Reader(std::string_view bytes) : rest_(bytes) {}
    bool failed() const { return failed_; }
    bool atEnd() const { return rest_.empty(); }

    std::string_view next() {
        if (failed_ || rest_.empty()) {
            failed_ = true;
            return {};
        }
        const std::size_t end = rest_.find('\n');
        if (end == std::string_view::npos) {
            failed_ = true;  // the writer ends every line
            return {};
        }
        const std::string_view line = rest_.substr(0, end);
        rest_.remove_prefix(end + 1);
        return line;
    }
    std::optional<long long> whole(long long low, long long high) {
        const std::string_view s = next();
        long long v = 0;
        const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
        if (failed_ || ec != std::errc() || end != s.data() + s.size() || v < low || v > high) {
            failed_ = true;
            return std::nullopt;
        }
        return v;
    }
    void flag(bool& b) {
        if (auto v = whole(0, 1)) b = *v != 0;
    }
    void integer(int& i) { bounded(i, INT_MIN, INT_MAX); }
    void bounded(int& i, int low, int high) {
        if (auto v = whole(low, high)) i = static_cast<int>(*v);
    }
    void real(double& d) {
        const std::string_view s = next();
        double v = 0;
        const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
        if (failed_ || ec != std::errc() || end != s.data() + s.size() || !std::isfinite(v)) {
            failed_ = true;
            return;
        }
        d = v;
    }
    void text(std::string& t) { t = std::string(next()); }

private:
    std::string_view rest_;
    bool failed_ = false;
};

// A channel as the checkpoint describes it.
struct Section {
    std::string rawFileName, clkFileName;
    std::intmax_t rawSize = -1, clkSize = -1;
    ChannelRecording recording;
    ChannelState channel;
};

template <class Visitor>
void visitValues(Visitor& v, ChannelRecording& recording, ChannelState& channel) {
    settings_detail::recordingSums(v, recording, channel);
    v.flag(recording.saveCycle);
    settings_detail::duplicateFilter(v, recording);
}

std::string describe(Station& station, int c) {
    const auto ci = static_cast<std::size_t>(c);
    TestProgram& program = station.programSet.programs[ci];
    Writer w;
    w.line("channel " + std::to_string(c + 1));
    w.text(program.rawFileName);
    w.text(program.clkFileName);
    const ChannelRecording& rec = station.recording[ci];
    w.line(std::to_string(resultFileSize(rec.rawFile, program.rawFileName)));
    w.line(std::to_string(resultFileSize(rec.clkFile, program.clkFileName)));
    visitValues(w, station.recording[ci], station.channels[ci]);
    return std::move(w.out);
}

std::optional<std::array<Section, kChannels>> parseCheckpoint(std::istream& in) {
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    Reader r(bytes);
    if (r.next() != kHeader) return std::nullopt;
    std::array<Section, kChannels> sections;
    for (int c = 0; c < kChannels && !r.failed(); ++c) {
        Section& s = sections[static_cast<std::size_t>(c)];
        if (r.next() != "channel " + std::to_string(c + 1)) return std::nullopt;
        r.text(s.rawFileName);
        r.text(s.clkFileName);
        s.rawSize = r.whole(-1, LLONG_MAX).value_or(-1);
        s.clkSize = r.whole(-1, LLONG_MAX).value_or(-1);
        visitValues(r, s.recording, s.channel);
    }
    if (r.failed() || !r.atEnd()) return std::nullopt;
    return sections;
}

// nullopt when there is no checkpoint or it does not read whole; the latter is said.
std::optional<std::array<Section, kChannels>> readCheckpoint(Station& station) {
    std::ifstream in(checkpointPath(station.app.settingsDir), std::ios::binary);
    if (!in) return std::nullopt;
    auto sections = parseCheckpoint(in);
    if (!sections) {
        station.messages.post(
            "  Файл состояния записи результатов поврежден: запись продолжается по файлу "
            "настроек!",
            MessageKind::Error);
    }
    return sections;
}

// The checkpoint speaks of the test the settings name: the same series of RAW parts
// (a later part, when cycles began since the settings were saved) and the same CLK file.
bool sameTest(const Section& s, const TestProgram& program) {
    const std::string& mine = program.rawFileName;
    if (s.rawFileName.size() < kPartSuffix || mine.size() < kPartSuffix) return false;
    return s.rawFileName.compare(0, s.rawFileName.size() - kPartSuffix, mine, 0,
                                 mine.size() - kPartSuffix) == 0 &&
           s.clkFileName == program.clkFileName;
}

// What the disk held of one result file at start-up, against what the checkpoint says.
struct FileFound {
    long linesCut = 0;          // complete lines after the checkpoint, cut
    std::intmax_t short_ = -1;  // the size found when the file was shorter; -1 when not
};

std::intmax_t sizeByName(const std::string& path) {
    std::error_code ec;
    const auto size = fs::file_size(path, ec);
    return ec ? -1 : static_cast<std::intmax_t>(size);
}

// The bytes of a file from `offset` on.
std::string tail(const std::string& path, std::intmax_t offset) {
    std::ifstream in(path, std::ios::binary);
    in.seekg(offset);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Lines written after the checkpoint belong to frames the analyzer was never told were taken,
// and it sends them again: they are cut. A file shorter than the checkpoint says lost lines on
// the way to the disk (a power cut on a disk that does not keep what it was told to); it keeps
// its complete lines, and a half line at its end goes.
FileFound reconcile(Station& station, const std::string& path, std::intmax_t recorded) {
    FileFound found;
    const std::intmax_t size = sizeByName(path);
    if (recorded < 0 || size == recorded) return found;
    if (size > recorded) {
        const std::string after = tail(path, recorded);
        found.linesCut = static_cast<long>(std::count(after.begin(), after.end(), '\n'));
        cutBackOrOwe(station, path, recorded);
        return found;
    }
    found.short_ = std::max<std::intmax_t>(size, 0);
    if (size > 0) {
        const std::size_t lastEnd = tail(path, 0).rfind('\n');
        const std::intmax_t complete =
            lastEnd == std::string::npos ? 0 : static_cast<std::intmax_t>(lastEnd) + 1;
        if (complete < size) cutBackOrOwe(station, path, complete);
    }
    return found;
}

// One message per channel for what the disk held that the checkpoint did not describe.
void reportFound(Station& station, int c, const FileFound& raw, const FileFound& clk,
                 const Section& s) {
    const std::string channel = "  Канал №" + std::to_string(c + 1) + ": ";
    if (raw.short_ >= 0 || clk.short_ >= 0) {
        std::string sizes;
        const auto add = [&](const char* kind, const FileFound& f, std::intmax_t recorded) {
            if (f.short_ < 0) return;
            sizes += (sizes.empty() ? "" : ", ") + std::string(kind) + " " +
                     std::to_string(f.short_) + " из " + std::to_string(recorded) + " байт";
        };
        add("RAW", raw, s.rawSize);
        add("CLK", clk, s.clkSize);
        station.messages.post(channel +
                                  "файлы результатов короче, чем записано в контрольной точке (" +
                                  sizes + "): часть принятых точек на диске утеряна!",
                              MessageKind::Error);
    } else if (raw.linesCut + clk.linesCut > 0) {
        station.messages.post(channel + "отрезано строк, записанных после контрольной точки: " +
                                  std::to_string(raw.linesCut + clk.linesCut) +
                                  " (Анализатор передаст их снова).",
                              MessageKind::Information);
    }
}

// A RAW part that the disk lost down to less than its header begins again with it.
void restoreHeader(Station& station, int c, const std::string& path) {
    const auto lines = tail(path, 0);
    const auto count = static_cast<std::size_t>(std::count(lines.begin(), lines.end(), '\n'));
    if (count >= rawHeaderLines(station, c).size()) return;
    writeRawHeader(station, c);
}

}  // namespace

bool writeCheckpoint(Station& station, const ChannelMask& changed) {
    if (station.app.settingsDir.empty()) return true;
    std::array<std::string, kChannels> fresh;
    std::string file = std::string(kHeader) + "\n";
    for (int c = 0; c < kChannels; ++c) {
        const auto ci = static_cast<std::size_t>(c);
        const std::string& kept = station.recording[ci].checkpoint;
        if (changed[ci] || kept.empty()) fresh[ci] = describe(station, c);
        file += fresh[ci].empty() ? kept : fresh[ci];
    }
    bool& failing = station.views.checkpointFailing;
    const std::string& dir = station.app.settingsDir;
    if (!writeFileAtomically(checkpointPath(dir), file, station.app.syncWrites)) {
        if (!failing) {
            station.messages.post("  Не удалось сохранить состояние записи результатов!",
                                  MessageKind::Error);
        }
        failing = true;
        return false;
    }
    failing = false;
    for (std::size_t ci = 0; ci < kChannels; ++ci) {
        if (!fresh[ci].empty()) station.recording[ci].checkpoint = std::move(fresh[ci]);
    }
    return true;
}

std::optional<std::array<CommittedFiles, kChannels>> readCommittedFiles(
    const std::string& settingsDir) {
    std::ifstream in(checkpointPath(settingsDir), std::ios::binary);
    const auto sections = in ? parseCheckpoint(in) : std::nullopt;
    if (!sections) return std::nullopt;
    std::array<CommittedFiles, kChannels> files;
    for (std::size_t ci = 0; ci < kChannels; ++ci) {
        const Section& s = (*sections)[ci];
        files[ci] = {s.rawFileName, s.clkFileName, s.rawSize, s.clkSize};
    }
    return files;
}

void restoreRecording(Station& station) {
    const auto sections =
        station.app.settingsDir.empty() ? std::nullopt : readCheckpoint(station);
    for (int c = 0; sections && c < kChannels; ++c) {
        const auto ci = static_cast<std::size_t>(c);
        const Section& s = (*sections)[ci];
        TestProgram& program = station.programSet.programs[ci];
        if (!sameTest(s, program)) continue;
        static_cast<RecordingValues&>(station.recording[ci]) = s.recording;
        station.channels[ci].endText = s.channel.endText;
        program.rawFileName = s.rawFileName;
        const FileFound raw = reconcile(station, s.rawFileName, s.rawSize);
        const FileFound clk = reconcile(station, s.clkFileName, s.clkSize);
        reportFound(station, c, raw, clk, s);
        if (raw.short_ >= 0 && station.recording[ci].saveCycle) restoreHeader(station, c, s.rawFileName);
    }
    // A cycle the save rule drops lived only in memory: its channel's view shows the last
    // part kept, and the next point begins the cycle's view again, writing nothing.
    restoreChannelViews(station);
}

}  // namespace vez
