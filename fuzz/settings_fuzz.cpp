// Arbitrary bytes as Settings.bin, split into lines as the loader does and applied to a
// fresh station. A state that loads whole must save as lines that load back to the same
// lines (compared as the saved text, every line ended by CR LF). Whatever was applied,
// the workstation then runs on (a load that stops half way keeps what it read), so
// measured points go through recording on every channel: a restored recording state
// that point processing cannot take faults here.
#include <unistd.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "core/cp1251.h"
#include "core/settings_file.h"
#include "fuzz_targets.h"
#include "recording/test_commands.h"

namespace {

// The result files of this process, emptied after every input: the names a settings
// file holds may point anywhere.
class Scratch {
public:
    Scratch()
        : dir_(std::filesystem::temp_directory_path() /
               ("vez-settings-fuzz-" + std::to_string(::getpid()))) {
        std::filesystem::create_directories(dir_);
    }
    ~Scratch() { std::filesystem::remove_all(dir_); }
    std::string file(const std::string& name) const { return (dir_ / name).string(); }
    void clear() const {
        for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
            std::filesystem::remove(entry.path());
        }
    }

private:
    std::filesystem::path dir_;
};

const Scratch& scratch() {
    static const Scratch dir;
    return dir;
}

// `input` is the UTF-8 text the station was loaded from. When it is already the text the
// station saves, the reload would apply those very lines to a fresh station once more and
// could only come out the same: only a different text needs loading back.
void checkRoundTrip(vez::Station& loaded, std::string_view input) {
    const std::string saved = vez::settingsText(loaded);
    if (saved == input) return;
    vez::Station again;
    if (!vez::applySettingsText(again, saved) || vez::settingsText(again) != saved) {
        __builtin_trap();
    }
}

// On every channel a step, the next step, the end of the cycle and the next cycle, in
// one record frame.
void feedPoints(vez::Station& station) {
    vez::installRecording(station);
    for (std::uint8_t c = 0; c < vez::kChannels; ++c) {
        vez::TestProgram& program = station.programSet.programs[c];
        // A channel without a result file only acknowledges; with one, it writes here.
        const std::string base = "ch" + std::to_string(c);
        if (!program.rawFileName.empty())
            program.rawFileName = scratch().file(base + "-00000001.txt");
        if (!program.clkFileName.empty()) program.clkFileName = scratch().file(base + "-CLK.txt");
        const std::uint32_t cycle = station.recording[c].lastCycle;
        const vez::MeasuredPoint points[] = {
            {c, cycle, 0, 11, 1.0, 3.9, -1.0, 0.01},
            {c, cycle, 1, 23, 2.0, 3.7, 0.0, 0.0},
            {c, cycle, 2, 2, 3.0, 3.7, 0.0, 0.0},
            {c, cycle + 1, 0, 11, 1.0, 3.9, -1.0, 0.01},
        };
        for (const vez::MeasuredPoint& p : points) station.hooks.processMeasuredPoint(station, p);
    }
    station.hooks.recordFrameDone(station);
}

}  // namespace

int vez::fuzz::settingsFuzz(const std::uint8_t* data, std::size_t size) {
    const std::string text =
        vez::cp1251ToUtf8(std::string_view(reinterpret_cast<const char*>(data), size));
    {
        vez::Station station;
        if (vez::applySettingsText(station, text)) {
            checkRoundTrip(station, text);
        }
        feedPoints(station);
    }
    scratch().clear();
    return 0;
}
