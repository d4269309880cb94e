/*
 * Keeps an append-only journal of request steps as tab-separated lines and folds it into one
 * record per request id. Writing goes through journalLine, which flattens the detail, and reading
 * through parseJournalLine, which turns down what does not fit the format. The file is the only
 * state the two sides share: readJournal reads it afresh at each call, and appendJournal adds to
 * its end without touching earlier lines.
 */
#include "control/request_journal.h"

#include <fcntl.h>
#include <unistd.h>

#include <charconv>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/durable_io.h"

namespace vez::control {
namespace {

// In the order of JournalStep: the enum value is the index both when a line is written and when it
// is read back.
constexpr std::string_view kSteps[] = {"accepted", "done", "refused"};

std::string journalPath(const std::string& dir) {
    return (std::filesystem::path(dir) / kJournalFileName).string();
}

std::string oneLine(std::string_view text) {
    std::string s(text);
    for (char& ch : s) {
        if (ch == '\t' || ch == '\n' || ch == '\r') ch = ' ';
    }
    return s;
}

template <class T>
bool whole(std::string_view text, T& value) {
    // from_chars takes no leading space or plus sign and reports overflow; the check of the end
    // turns down a tail, so "12x" is no number.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size() && !text.empty();
}

}  // namespace

std::string journalLine(const JournalLine& line) {
    return std::to_string(line.id) + "\t" + std::string(kSteps[static_cast<int>(line.step)]) +
           "\t" + oneLine(line.detail) + "\n";
}

std::optional<JournalLine> parseJournalLine(std::string_view text) {
    const std::size_t a = text.find('\t');
    // Without a first tab b becomes npos as well, so one check covers either missing separator.
    const std::size_t b = a == std::string_view::npos ? a : text.find('\t', a + 1);
    if (b == std::string_view::npos) return std::nullopt;
    JournalLine line;
    if (!whole(text.substr(0, a), line.id) || line.id <= 0) return std::nullopt;
    const std::string_view step = text.substr(a + 1, b - a - 1);
    bool known = false;
    for (int k = 0; k < 3; ++k) {
        if (step == kSteps[k]) {
            line.step = static_cast<JournalStep>(k);
            known = true;
        }
    }
    if (!known) return std::nullopt;
    line.detail = text.substr(b + 1);
    return line;
}

std::map<long long, RequestRecord> readJournal(const std::string& settingsDir) {
    std::map<long long, RequestRecord> records;
    std::ifstream in(journalPath(settingsDir), std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::size_t at = 0;
    // Only whole lines: the last may be what a killed write left.
    for (std::size_t end; (end = text.find('\n', at)) != std::string::npos; at = end + 1) {
        const auto line = parseJournalLine(std::string_view(text).substr(at, end - at));
        if (!line) continue;
        RequestRecord& r = records[line->id];
        if (line->step == JournalStep::Accepted) {
            int channel = 0;
            // An accepted line carries the channel as its whole detail; anything else there leaves
            // the channel unset or as it was.
            if (whole(std::string_view(line->detail), channel)) r.channel = channel;
        } else if (!r.outcome) {
            // The first outcome of an id stands; a later done or refused line does not replace it.
            r.outcome = *line;
        }
    }
    return records;
}

bool appendJournal(const std::string& settingsDir, const JournalLine& line, bool sync) {
    const std::string path = journalPath(settingsDir);
    // Asked before the open, because O_CREAT would hide that the directory entry is new and needs
    // a sync of its own.
    const bool existed = ::access(path.c_str(), F_OK) == 0;
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    // A line a killed write left unfinished gets its end first, so it stays a line of its own.
    std::string bytes = journalLine(line);
    if (existed) {
        char last = '\n';
        const int rd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        const off_t size = rd < 0 ? 0 : ::lseek(rd, 0, SEEK_END);
        if (size > 0 && ::pread(rd, &last, 1, size - 1) == 1 && last != '\n') bytes.insert(0, "\n");
        if (rd >= 0) ::close(rd);
    }
    bool ok = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    ok = ok && (!sync || syncFileData(fd));
    // The close comes first in the expression so that it runs even after a failed write or sync.
    ok = (::close(fd) == 0) && ok;
    return ok && (existed || !sync || syncDirectory(settingsDir));
}

}  // namespace vez::control
