#include "core/settings_file.h"

#include <charconv>
#include <cstring>
#include <limits>
#include <optional>
#include <string_view>

#include "core/access_code.h"
#include "core/atomic_file.h"
#include "core/cp1251.h"
#include "core/number_text.h"
#include "core/settings_layout.h"
#include "core/settings_values.h"
#include "core/text_file.h"

namespace vez {
namespace {

// Writes the file's text straight into one string, each line ended by CR LF: ten
// thousand strings of their own, joined afterwards, cost more than the values.
class SettingsWriter {
public:
    std::string out;

    void flag(bool& b) { out.append(b ? "1\r\n" : "0\r\n"); }
    void integer(int& i) {
        char line[16];  // "-2147483648" and CR LF
        char* end = std::to_chars(line, line + sizeof line, i).ptr;
        *end++ = '\r';
        *end++ = '\n';
        out.append(line, end);
    }
    void bounded(int& i, int, int) { integer(i); }
    void colour(int& c) { integer(c); }
    void real(double& d) {
        appendSettingsReal(out, d);
        out.append("\r\n");
    }
    // A line break inside a text would shift every later line of the layout.
    void text(std::string& t) {
        const std::size_t start = out.size();
        out.append(t).append("\r\n");
        if (!std::memchr(t.data(), '\r', t.size()) && !std::memchr(t.data(), '\n', t.size())) {
            return;
        }
        for (std::size_t k = start; k < start + t.size(); ++k) {
            if (out[k] == '\r' || out[k] == '\n') out[k] = ' ';
        }
    }
    void optionalText(std::string& t) { text(t); }
    template <class F>
    void radio(bool checked, F&&) {
        flag(checked);
    }
    template <class F>
    void checkBox(bool& value, F&&) {
        flag(value);
    }
    void firstChoices(int& chosen, int n) {
        for (int k = 0; k < n; ++k) out.append(chosen == k ? "1\r\n" : "0\r\n");
    }
};

// The lines of a vector, the empty line beyond its end.
class VectorLines {
public:
    explicit VectorLines(const std::vector<std::string>& lines) : lines_(lines) {}
    std::string_view next() { return at_ < lines_.size() ? lines_[at_++] : std::string_view(); }

private:
    const std::vector<std::string>& lines_;
    std::size_t at_ = 0;
};

// Applies lines in order; after the first line that does not convert, nothing more.
// Lines is TextLineReader or VectorLines.
template <class Lines>
class SettingsReader {
public:
    explicit SettingsReader(Lines lines) : lines_(std::move(lines)) {}
    bool failed() const { return failed_; }

    void flag(bool& b) {
        int v = 0;
        if (number(v)) b = v != 0;
    }
    void integer(int& i) {
        int v = 0;
        if (number(v)) i = v;
    }
    // A value outside its range is as bad as one that does not read: loading stops.
    void bounded(int& i, int low, int high) {
        int v = 0;
        if (!number(v)) return;
        if (v < low || v > high) {
            failed_ = true;
            return;
        }
        i = v;
    }
    void colour(int& c) { integer(c); }
    void real(double& d) {
        if (failed_) return;
        if (auto v = parseNumber(next())) d = *v;
        else failed_ = true;
    }
    // Beyond the end of the file a text reads as empty and loading goes on.
    void text(std::string& t) {
        if (!failed_) t = next();
    }
    // Absent from files of older versions: keeps its value there.
    void optionalText(std::string& t) {
        if (failed_) return;
        const std::string_view line = next();
        if (!line.empty()) t = line;
    }
    template <class F>
    void radio(bool checked, F&& select) {
        bool loaded = checked;
        flag(loaded);
        if (loaded && !checked) select();
    }
    template <class F>
    void checkBox(bool& value, F&& onChange) {
        bool loaded = value;
        flag(loaded);
        if (loaded != value) {
            value = loaded;
            onChange();
        }
    }
    void firstChoices(int& chosen, int n) {
        int set = -1;
        for (int k = 0; k < n; ++k) {
            bool on = false;
            flag(on);
            if (on) set = k;
        }
        if (!failed_) chosen = set >= 0 ? set : 0;
    }

private:
    std::string_view next() { return lines_.next(); }
    // The next line as an int; false, and nothing more is taken, when it is not one.
    bool number(int& out) {
        if (failed_) return false;
        // A line that does not read is out of range too.
        const long long v = parseInteger(next()).value_or(std::numeric_limits<long long>::max());
        if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) {
            failed_ = true;
            return false;
        }
        out = static_cast<int>(v);
        return true;
    }

    Lines lines_;
    bool failed_ = false;
};

std::string settingsPath(const Station& station) {
    const std::string& dir = station.app.settingsDir;
    return dir.empty() ? kSettingsFileName : dir + "/" + kSettingsFileName;
}

template <class Lines>
bool applyLines(Station& station, Lines lines) {
    SettingsReader<Lines> reader(std::move(lines));
    visitSettings(reader, station);
    return !reader.failed();
}

}  // namespace

std::string settingsText(Station& station) {
    SettingsWriter writer;
    // Room for a file of one- and two-digit values, so the text rarely grows.
    writer.out.reserve(8 * (kSettingsLines + 1));
    visitSettings(writer, station);
    return std::move(writer.out);
}

std::vector<std::string> settingsLines(Station& station) {
    return splitTextLines(settingsText(station));
}

bool applySettingsLines(Station& station, const std::vector<std::string>& lines) {
    return applyLines(station, VectorLines(lines));
}

bool applySettingsText(Station& station, std::string_view utf8) {
    return applyLines(station, TextLineReader(utf8));
}

void applyDesignDefaults(Station& station) {
    for (TestProgram& p : station.programSet.programs) p.master = false;
    station.programSet.programs[0].master = true;
    station.programSet.selected = 0;
}

void loadSettings(Station& station, const std::string& directory) {
    station.app.settingsDir = directory;
    std::string text;
    if (auto read = readTextFileUtf8(settingsPath(station))) {
        text = std::move(*read);
    } else {
        station.messages.post(kSettingsOpenFailed, MessageKind::Error);
        saveSettings(station);
    }
    if (!applySettingsText(station, text)) {
        station.messages.post(kSettingsReadFailed, MessageKind::Error);
        requestSettingsSave(station);
    }
}

void saveSettings(Station& station) {
    if (!station.app.ready) return;
    if (station.hooks.storeEditor) station.hooks.storeEditor(station);
    if (station.service.accessCodeHash.empty()) {
        station.service.accessCodeHash = hashAccessCode(kDefaultAccessCode);
    }
    if (!writeFileAtomically(settingsPath(station), utf8ToCp1251(settingsText(station)))) {
        station.messages.post(kSettingsWriteFailed, MessageKind::Error);
    }
}

void requestSettingsSave(Station& station) { station.app.saveCountdown = 30; }

void settingsSaveTick(Station& station) {
    int& countdown = station.app.saveCountdown;
    if (countdown == -1) return;
    const int before = countdown--;
    if (before == 1) saveSettings(station);
}

}  // namespace vez
