#include "core/settings_file.h"

#include <limits>
#include <optional>

#include "core/access_code.h"
#include "core/atomic_file.h"
#include "core/number_text.h"
#include "core/settings_layout.h"
#include "core/settings_values.h"
#include "core/text_file.h"

namespace vez {
namespace {

class SettingsWriter {
public:
    std::vector<std::string> lines;

    void flag(bool& b) { lines.emplace_back(b ? "1" : "0"); }
    void integer(int& i) { lines.push_back(std::to_string(i)); }
    void bounded(int& i, int, int) { integer(i); }
    void colour(int& c) { integer(c); }
    void real(double& d) { lines.push_back(formatSettingsReal(d)); }
    // A line break inside a text would shift every later line of the layout.
    void text(std::string& t) {
        std::string line = t;
        for (char& ch : line) {
            if (ch == '\r' || ch == '\n') ch = ' ';
        }
        lines.push_back(std::move(line));
    }
    void optionalText(std::string& t) { text(t); }
    template <class F>
    void radio(bool checked, F&&) {
        lines.emplace_back(checked ? "1" : "0");
    }
    template <class F>
    void checkBox(bool& value, F&&) {
        flag(value);
    }
    void firstChoices(int& chosen, int n) {
        for (int k = 0; k < n; ++k) lines.emplace_back(chosen == k ? "1" : "0");
    }
};

// Applies lines in order; after the first line that does not convert, nothing more.
class SettingsReader {
public:
    explicit SettingsReader(const std::vector<std::string>& lines) : lines_(lines) {}
    bool failed() const { return failed_; }

    void flag(bool& b) {
        if (auto v = number()) b = *v != 0;
    }
    void integer(int& i) {
        if (auto v = number()) i = static_cast<int>(*v);
    }
    // A value outside its range is as bad as one that does not read: loading stops.
    void bounded(int& i, int low, int high) {
        auto v = number();
        if (!v) return;
        if (*v < low || *v > high) {
            failed_ = true;
            return;
        }
        i = static_cast<int>(*v);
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
        const std::string& line = next();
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
    const std::string& next() {
        static const std::string empty;
        return at_ < lines_.size() ? lines_[at_++] : empty;
    }
    std::optional<long long> number() {
        if (failed_) return std::nullopt;
        auto v = parseInteger(next());
        if (!v || *v < std::numeric_limits<int>::min() || *v > std::numeric_limits<int>::max()) {
            failed_ = true;
            return std::nullopt;
        }
        return v;
    }

    const std::vector<std::string>& lines_;
    std::size_t at_ = 0;
    bool failed_ = false;
};

std::string settingsPath(const Station& station) {
    const std::string& dir = station.app.settingsDir;
    return dir.empty() ? kSettingsFileName : dir + "/" + kSettingsFileName;
}

}  // namespace

std::vector<std::string> settingsLines(Station& station) {
    SettingsWriter writer;
    visitSettings(writer, station);
    return std::move(writer.lines);
}

bool applySettingsLines(Station& station, const std::vector<std::string>& lines) {
    SettingsReader reader(lines);
    visitSettings(reader, station);
    return !reader.failed();
}

void applyDesignDefaults(Station& station) {
    for (TestProgram& p : station.programSet.programs) p.master = false;
    station.programSet.programs[0].master = true;
    station.programSet.selected = 0;
}

void loadSettings(Station& station, const std::string& directory) {
    station.app.settingsDir = directory;
    std::vector<std::string> lines;
    if (auto read = readTextFile(settingsPath(station))) {
        lines = std::move(*read);
    } else {
        station.messages.post(kSettingsOpenFailed, MessageKind::Error);
        saveSettings(station);
    }
    if (!applySettingsLines(station, lines)) {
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
    if (!writeFileAtomically(settingsPath(station), encodeTextLines(settingsLines(station)))) {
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
