/*
 * Turns the station's present condition into a state file and, by comparing it with the state
 * written before, into numbered events for a log. liveStateTick drives it: it builds the new
 * state, parses the previous one from disk, derives the differences, appends them and only then
 * replaces the state file. Nothing is remembered in the process between ticks, so the file on disk
 * is the basis of the next comparison, and a failed append is tried again because the old state is
 * still there. The writer and the parser of a format have to change together, since the parsers
 * refuse what they do not know.
 */
#include "recording/live_state_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/atomic_file.h"
#include "core/device_model.h"
#include "core/durable_io.h"
#include "core/number_text.h"
#include "recording/test_commands.h"

namespace vez {
namespace {

// Changing this text makes existing state files unreadable to parseLiveState; the next tick then
// starts from an empty state and reports running tests as started once more.
constexpr std::string_view kHeader = "VEZ live state 1";
constexpr std::size_t kTestSuffix = 13;   // "-NNNNNNNN.txt" of a RAW part
constexpr std::size_t kTailBytes = 4096;  // more than the longest event line

// Tabs and line ends separate fields and lines in both files, so one left inside a value would
// shift the fields and have the line refused on reading.
std::string oneLine(std::string_view text) {
    std::string s(text);
    for (char& ch : s) {
        if (ch == '\t' || ch == '\n' || ch == '\r') ch = ' ';
    }
    return s;
}

// Without a precision, to_chars writes the shortest digits that read back as the same double,
// whatever the locale. Such a text takes at most 24 characters, so the buffer cannot run out and
// the error code needs no check.
std::string real(double d) {
    char buf[32];
    const auto end = std::to_chars(buf, buf + sizeof buf, d).ptr;
    return std::string(buf, static_cast<std::size_t>(end - buf));
}

// Empty fields are kept, so positions stay fixed: a, tab, tab, b gives three fields. An empty line
// gives one empty field, which is why callers may read the first without a check. The views point
// into the line and must not outlive it.
std::vector<std::string_view> fields(std::string_view line) {
    std::vector<std::string_view> out;
    std::size_t at = 0;
    while (true) {
        const std::size_t tab = line.find('\t', at);
        out.push_back(line.substr(at, tab == std::string_view::npos ? line.npos : tab - at));
        if (tab == std::string_view::npos) return out;
        at = tab + 1;
    }
}

// The number has to fill the whole text: 12x, an empty text or a leading space is refused, and so
// is a value beyond the type's range, such as 256 for the 8-bit mode.
template <class T>
bool whole(std::string_view text, T& value) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size();
}

bool flag(std::string_view text, bool& value) {
    if (text != "0" && text != "1") return false;
    value = text == "1";
    return true;
}

bool realField(std::string_view text, double& value) {
    const auto v = parseNumber(text);
    if (v) value = *v;
    return v.has_value();
}

// The test a channel runs: the name the operator chose, from its current RAW part's name.
std::string testOf(const Station& station, int c) {
    const auto ci = static_cast<std::size_t>(c);
    const std::string& raw = station.programSet.programs[ci].rawFileName;
    // A name chosen but not yet started holds the channel back from finishing.
    if (raw.size() <= kTestSuffix || station.channels[ci].holdFinalise) return {};
    // From lot7-00000012.txt the last 13 characters go and lot7.txt is returned. A name no longer
    // than the suffix has no base left and was turned away above.
    return raw.substr(0, raw.size() - kTestSuffix) + ".txt";
}

// The operator's stop: the end text while the test drains, or the end line it left in the
// channel's view once the test ended.
std::string endTextOf(const Station& station, int c) {
    const auto ci = static_cast<std::size_t>(c);
    if (!station.channels[ci].endText.empty()) return station.channels[ci].endText;
    const LineList& view = station.views.raw[ci].lines;
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // Just the last line counts: once other lines follow it, the stop is no longer reported.
    if (!view.empty() && view.back().rfind(kStoppedByOperator, 0) == 0) return view.back();
    return {};
}

// A channel that is not a master belongs to the nearest master before it; the first channel heads
// a group whatever its flag says. With masters at 1, 4 and 5, channel 1 is master, 2 and 3 are
// slaves, and 4 is single because 5 starts a group of its own.
std::string schemeOf(const Station& station, int c) {
    const auto& programs = station.programSet.programs;
    if (c > 0 && !programs[static_cast<std::size_t>(c)].master) return "slave";
    const bool slaves = c + 1 < kChannels && !programs[static_cast<std::size_t>(c + 1)].master;
    return slaves ? "master" : "single";
}

std::string eventsPath(const std::string& dir) { return dir + "/" + kEventsFileName; }
std::string statePath(const std::string& dir) { return dir + "/" + kLiveStateFileName; }

// The number of the last whole event line in the log; 0 when there is none. `endsLine` says
// whether the file ends with a line end (a killed write may have left part of a line).
long long lastEventNumber(int fd, bool& endsLine) {
    struct stat st {};
    endsLine = true;
    if (::fstat(fd, &st) != 0 || st.st_size == 0) return 0;
    const auto size = static_cast<std::size_t>(st.st_size);
    // Only the end of the log is read, so the cost of a tick does not grow with the log.
    const std::size_t from = size > kTailBytes ? size - kTailBytes : 0;
    std::string tail(size - from, '\0');
    const ssize_t n = ::pread(fd, tail.data(), tail.size(), static_cast<off_t>(from));
    if (n != static_cast<ssize_t>(tail.size())) return 0;
    endsLine = tail.back() == '\n';
    std::string_view lines(tail);
    // Drops whatever follows the last line end. If the log ends in whole events 7 and 8 and a
    // piece of 9, the piece goes and the search below returns 8.
    lines = lines.substr(0, lines.rfind('\n') == std::string_view::npos ? 0 : lines.rfind('\n'));
    // Goes backwards line by line, so that damaged lines at the end are passed over until one
    // parses.
    while (!lines.empty()) {
        const std::size_t start = lines.rfind('\n');
        const std::string_view line =
            start == std::string_view::npos ? lines : lines.substr(start + 1);
        if (const auto event = parseEventLine(line)) return event->number;
        lines = lines.substr(0, start == std::string_view::npos ? 0 : start);
    }
    return 0;
}

// Appends the events the log does not hold yet. False when they could not be written.
bool appendEvents(const Station& station, const std::string& dir,
                  const std::vector<LiveEvent>& events) {
    const std::string path = eventsPath(dir);
    // Asked before the open, which creates the file and would make the answer always yes.
    const bool existed = ::access(path.c_str(), F_OK) == 0;
    const int fd = ::open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    bool endsLine = true;
    const long long held = lastEventNumber(fd, endsLine);
    // A part of a line that a killed write left stays a damaged line of its own.
    std::string bytes = endsLine ? "" : "\n";
    for (const LiveEvent& e : events) {
        // The log may be ahead of the state file: if the state says 41 and the log already holds
        // 42, the event numbered 42 again is left out.
        if (e.number > held) bytes += eventLine(e);
    }
    bool ok = true;
    // A line end meant to close a broken line is not written alone; it waits for the first event
    // that follows it.
    if (bytes.size() > (endsLine ? 0u : 1u)) {
        // All events go out in a single append, and a short write counts as a failure.
        ok = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
        ok = ok && (!station.app.syncWrites || syncFileData(fd));
    }
    // The close stands first, so that the descriptor is released even after a failed write.
    ok = (::close(fd) == 0) && ok;
    // A newly created log also needs its directory entry synced, or a power loss could take away
    // the name together with the synced data.
    return ok && (existed || !station.app.syncWrites || syncDirectory(dir));
}

// A missing file and one that does not parse give the same answer, and the tick treats both as a
// first start.
std::optional<LiveState> readState(const std::string& dir) {
    std::ifstream in(statePath(dir), std::ios::binary);
    if (!in) return std::nullopt;
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return parseLiveState(text);
}

}  // namespace

LiveState liveStateOf(const Station& station, std::string workstation, std::string at) {
    LiveState s;
    s.at = std::move(at);
    s.workstation = std::move(workstation);
    s.model = modelName(station.device.deviceType);
    s.address = station.analyzer.address;
    s.channels = modelChannels(station.device.deviceType);
    s.linkUp = station.device.linkUp;
    s.recordsWaiting = station.device.recordsWaiting;
    s.memoryHalfFull = station.device.memoryHalfFull;
    s.writingBlockedSince = station.views.writingBlockedSince;
    // Every channel is filled, even beyond the number the model has, because the parser expects
    // exactly kChannels channel lines.
    for (int c = 0; c < kChannels; ++c) {
        const ChannelState& ch = station.channels[static_cast<std::size_t>(c)];
        LiveChannel& out = s.channel[static_cast<std::size_t>(c)];
        out.mode = ch.mode;
        out.cycle = ch.cycle;
        out.step = ch.stepIndex + 1;
        out.voltage = ch.voltage;
        out.current = ch.current;
        out.esr = ch.esr;
        out.test = testOf(station, c);
        out.endText = endTextOf(station, c);
        out.scheme = schemeOf(station, c);
    }
    return s;
}

std::string liveStateText(const LiveState& s) {
    std::string out(kHeader);
    // Each line brings the line end of the one before it; the last is closed on return, and the
    // parser insists on that final line end.
    const auto put = [&out](std::string_view key, const std::string& value) {
        out.append("\n").append(key).append("\t").append(oneLine(value));
    };
    put("at", s.at);
    put("workstation", s.workstation);
    put("model", s.model);
    put("address", s.address);
    put("channels", std::to_string(s.channels));
    put("link", s.linkUp ? "1" : "0");
    put("records_waiting", std::to_string(s.recordsWaiting));
    put("memory_half_full", s.memoryHalfFull ? "1" : "0");
    put("writing_blocked_since", s.writingBlockedSince);
    put("events", std::to_string(s.events));
    for (int c = 0; c < kChannels; ++c) {
        const LiveChannel& ch = s.channel[static_cast<std::size_t>(c)];
        // The field order is fixed by position: parseLiveState reads the number at 1, the mode at
        // 2 and so on up to the scheme at 10. A new field can only go at the end, with its count
        // allowed there.
        out += "\nchannel\t" + std::to_string(c + 1) + "\t" + std::to_string(ch.mode) + "\t" +
               std::to_string(ch.cycle) + "\t" + std::to_string(ch.step) + "\t" + real(ch.voltage) +
               "\t" + real(ch.current) + "\t" + real(ch.esr) + "\t" + oneLine(ch.test) + "\t" +
               oneLine(ch.endText) + "\t" + oneLine(ch.scheme);
    }
    return out + "\n";
}

// All or nothing: an unknown key, a bad number or a missing channel refuses the whole text, so a
// key added to liveStateText needs a branch here as well. A missing single key is tolerated and
// keeps its default.
std::optional<LiveState> parseLiveState(std::string_view text) {
    LiveState s;
    // The line end is compared too, so that a header which merely begins the same way does not
    // pass.
    if (text.substr(0, kHeader.size() + 1) != std::string(kHeader) + "\n") return std::nullopt;
    text.remove_prefix(kHeader.size() + 1);
    int channelsRead = 0;
    bool ok = true;
    while (ok && !text.empty()) {
        const std::size_t end = text.find('\n');
        if (end == std::string_view::npos) return std::nullopt;  // the writer ends every line
        const auto f = fields(text.substr(0, end));
        text.remove_prefix(end + 1);
        const std::string_view key = f[0];
        // The group scheme came last, later: a file without it still reads.
        if (key == "channel" && (f.size() == 10 || f.size() == 11)) {
            int number = 0;
            // Channels must come as 1, 2, 3 without gaps or repeats. The upper bound is checked
            // before the index is used, which keeps a surplus line out of the array.
            ok = whole(f[1], number) && number == channelsRead + 1 && number <= kChannels;
            if (!ok) break;
            LiveChannel& ch = s.channel[static_cast<std::size_t>(channelsRead++)];
            ok = whole(f[2], ch.mode) && whole(f[3], ch.cycle) && whole(f[4], ch.step) &&
                 realField(f[5], ch.voltage) && realField(f[6], ch.current) &&
                 realField(f[7], ch.esr);
            ch.test = f[8];
            ch.endText = f[9];
            if (f.size() == 11) ch.scheme = f[10];
            continue;
        }
        // A channel line with a wrong number of fields ends up here too and is refused.
        if (f.size() != 2) return std::nullopt;
        const std::string_view v = f[1];
        if (key == "at")
            s.at = v;
        else if (key == "workstation")
            s.workstation = v;
        else if (key == "model")
            s.model = v;
        else if (key == "address")
            s.address = v;
        else if (key == "channels")
            ok = whole(v, s.channels);
        else if (key == "link")
            ok = flag(v, s.linkUp);
        else if (key == "records_waiting")
            ok = whole(v, s.recordsWaiting);
        else if (key == "memory_half_full")
            ok = flag(v, s.memoryHalfFull);
        else if (key == "writing_blocked_since")
            s.writingBlockedSince = v;
        else if (key == "events")
            ok = whole(v, s.events);
        else
            ok = false;
    }
    // Needed besides the checks in the loop, since a text cut off at a line end has only good
    // lines but too few channels.
    if (!ok || channelsRead != kChannels) return std::nullopt;
    return s;
}

std::vector<LiveEvent> liveEvents(const LiveState& before, const LiveState& now) {
    std::vector<LiveEvent> events;
    const auto add = [&](int channel, const char* kind, std::string detail) {
        // Numbers follow on from the last state: with 41 there, the first event found is 42 and
        // the second 43. The order of the checks below is thus the order in the log.
        events.push_back({before.events + static_cast<long long>(events.size()) + 1, now.at,
                          channel, kind, std::move(detail)});
    };
    if (before.linkUp != now.linkUp) {
        add(0, now.linkUp ? "link_restored" : "link_lost", now.address);
    }
    // Only the change between empty and set counts; another start time while writing stays blocked
    // is no event. On resuming, the time comes from the old state, as the new one is already
    // empty.
    if (before.writingBlockedSince.empty() != now.writingBlockedSince.empty()) {
        if (now.writingBlockedSince.empty()) {
            add(0, "writing_resumed", "since " + before.writingBlockedSince);
        } else {
            add(0, "writing_blocked", "since " + now.writingBlockedSince);
        }
    }
    if (before.memoryHalfFull != now.memoryHalfFull) {
        add(0, now.memoryHalfFull ? "memory_above_half" : "memory_below_half",
            "records waiting " + std::to_string(now.recordsWaiting));
    }
    for (int c = 0; c < kChannels; ++c) {
        const LiveChannel& was = before.channel[static_cast<std::size_t>(c)];
        const LiveChannel& is = now.channel[static_cast<std::size_t>(c)];
        const bool sameTest = was.test == is.test;
        // A stop that the test's end followed within the same second is said before the end.
        const bool stopped = !was.test.empty() && was.endText.empty() && !is.endText.empty() &&
                             (sameTest || is.test.empty());
        // When another test has taken the channel, the end text is not put down to the old one.
        // For a test that was stopped and is gone by now, stopped comes first and ended second.
        if (stopped) add(c + 1, "test_stopped", is.endText);
        // A change from one test straight to another gives both events, the end before the start.
        if (!was.test.empty() && !sameTest) add(c + 1, "test_ended", was.test);
        if (!is.test.empty() && !sameTest) add(c + 1, "test_started", is.test);
    }
    return events;
}

std::string eventLine(const LiveEvent& e) {
    return std::to_string(e.number) + "\t" + oneLine(e.at) + "\t" + std::to_string(e.channel) +
           "\t" + oneLine(e.kind) + "\t" + oneLine(e.detail) + "\n";
}

std::optional<LiveEvent> parseEventLine(std::string_view line) {
    if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
    const auto f = fields(line);
    LiveEvent e;
    // Numbers must be above 0, which leaves 0 free to mean an empty log in lastEventNumber. The
    // detail may be empty, the time and the kind may not.
    if (f.size() != 5 || !whole(f[0], e.number) || e.number <= 0 || !whole(f[2], e.channel) ||
        e.channel < 0 || e.channel > kChannels || f[1].empty() || f[3].empty()) {
        return std::nullopt;
    }
    e.at = f[1];
    e.kind = f[3];
    e.detail = f[4];
    return e;
}

std::string workstationName(const std::string& settingsDir) {
    // Zero-filled and offered one byte short, so the name stays terminated even when it is cut to
    // fit.
    char host[256] = {};
    if (::gethostname(host, sizeof host - 1) != 0) host[0] = '\0';
    std::error_code ec;
    // Normalising makes one directory give one name: /lab/./set/ becomes /lab/set/ and loses its
    // last slash below, while the root keeps its own. Links are not followed.
    const auto dir = std::filesystem::absolute(settingsDir, ec).lexically_normal();
    std::string path = (ec ? std::filesystem::path(settingsDir) : dir).string();
    if (path.size() > 1 && path.back() == '/') path.pop_back();
    return std::string(host) + ":" + path;
}

std::string utcNowText() {
    // Seconds and milliseconds come from this one reading; two readings could pair a second with
    // the milliseconds of the next.
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() %
        1000;
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char buf[40];
    const std::size_t n = std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", &utc);
    char millis[8];
    std::snprintf(millis, sizeof millis, ".%03dZ", static_cast<int>(ms));
    return std::string(buf, n) + millis;
}

void liveStateTick(Station& station) {
    const std::string& dir = station.app.settingsDir;
    if (dir.empty()) return;
    LiveState now = liveStateOf(station, workstationName(dir), utcNowText());
    auto before = readState(dir);
    if (!before) {
        // The first state of a directory: what runs and works already is news. The numbers go
        // on from the log's, should only the state file have gone.
        before = LiveState{};
        // Opened without creating it: with no log yet, numbering starts from 0 and the first event
        // is 1.
        const int fd = ::open(eventsPath(dir).c_str(), O_RDONLY | O_CLOEXEC);
        bool endsLine = true;
        before->events = fd < 0 ? 0 : lastEventNumber(fd, endsLine);
        if (fd >= 0) ::close(fd);
    }
    const std::vector<LiveEvent> events = liveEvents(*before, now);
    // The old state file has to stay when the append fails; replacing it would lose the
    // difference, and the events would never be written.
    if (!appendEvents(station, dir, events)) return;
    // Counts events that the log already held as well, so the state catches up with the log.
    // Should the write below fail, the next tick compares with the old state again and the log's
    // last number holds back repeats.
    now.events = before->events + static_cast<long long>(events.size());
    writeFileAtomically(statePath(dir), liveStateText(now), false);
}

}  // namespace vez
