// Arbitrary bytes as Settings.bin, split into lines as the loader does and applied to a
// fresh station. A state that loads whole must save as lines that load back to the same
// lines. Whatever was applied, the workstation then runs on (a load that stops half way
// keeps what it read), so measured points go through recording on the selected channel:
// a restored recording state that point processing cannot take faults here.
#include "fuzz_targets.h"

#include <unistd.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "core/settings_file.h"
#include "core/text_file.h"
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
    std::string file(const char* name) const { return (dir_ / name).string(); }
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

void checkRoundTrip(vez::Station& loaded) {
    const auto saved = vez::settingsLines(loaded);
    vez::Station again;
    if (!vez::applySettingsLines(again, saved) || vez::settingsLines(again) != saved) {
        __builtin_trap();
    }
}

// A step, the next step, the end of the cycle and the next cycle, in one record frame.
void feedPoints(vez::Station& station) {
    const int c = station.programSet.selected;
    vez::TestProgram& program = station.programSet.programs[static_cast<std::size_t>(c)];
    // A channel without a result file only acknowledges; with one, it writes here.
    if (!program.rawFileName.empty()) program.rawFileName = scratch().file("cell-00000001.txt");
    if (!program.clkFileName.empty()) program.clkFileName = scratch().file("cell-CLK.txt");
    vez::installRecording(station);
    const auto channel = static_cast<std::uint8_t>(c);
    const std::uint32_t cycle = station.recording[static_cast<std::size_t>(c)].lastCycle;
    const vez::MeasuredPoint points[] = {
        {channel, cycle, 0, 11, 1.0, 3.9, -1.0, 0.01},
        {channel, cycle, 1, 23, 2.0, 3.7, 0.0, 0.0},
        {channel, cycle, 2, 2, 3.0, 3.7, 0.0, 0.0},
        {channel, cycle + 1, 0, 11, 1.0, 3.9, -1.0, 0.01},
    };
    for (const vez::MeasuredPoint& p : points) station.hooks.processMeasuredPoint(station, p);
    station.hooks.recordFrameDone(station);
}

}  // namespace

int vez::fuzz::settingsFuzz(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    {
        vez::Station station;
        if (vez::applySettingsLines(station, vez::decodeTextLines(bytes))) {
            checkRoundTrip(station);
        }
        feedPoints(station);
    }
    scratch().clear();
    return 0;
}
