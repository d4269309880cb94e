// One save and one load of a full settings file.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "core/access_code.h"
#include "core/settings_file.h"

namespace vez {
namespace {

namespace fs = std::filesystem;

// Fills every step and recent point of every channel, so that the file has its full load. The
// access code is hashed here, outside both timed loops.
void fill(Station& s) {
    for (int c = 0; c < kChannels; ++c) {
        for (int st = 0; st < kSteps; ++st) {
            s.programSet.programs[c].steps[st].value1Text = "12.5";
            s.deviceSteps[c][st].text = "Заряд CC 1 А до 4.2 В или 10 ч";
        }
        for (RecentPoint& p : s.recording[c].recentPoints) p = {12345, 7, 10, 3600.5, 0.012, 4.1, 0.5};
        s.recording[c].stepCharge = 1234.5678;
    }
    s.service.accessCodeHash = hashAccessCode(kDefaultAccessCode);
}

// Both benchmarks share this directory, and it is not emptied between runs.
std::string benchDir() {
    const fs::path dir = fs::temp_directory_path() / "vez_settings_bench";
    fs::create_directories(dir);
    return dir.string();
}

void BM_SettingsSave(benchmark::State& state) {
    Station s;
    fill(s);
    s.app.ready = true;
    s.app.settingsDir = benchDir();
    for (auto _ : state) saveSettings(s);
    // Success is judged by the station's messages; the station lives through all iterations, so
    // one look after the loop is enough.
    if (!s.messages.empty()) state.SkipWithError("save failed");
}
BENCHMARK(BM_SettingsSave)->Unit(benchmark::kMillisecond);

void BM_SettingsLoad(benchmark::State& state) {
    Station a;
    fill(a);
    a.app.ready = true;
    a.app.settingsDir = benchDir();
    // The file is written here first, so loading does not depend on the save benchmark having run.
    saveSettings(a);
    for (auto _ : state) {
        // A new station for each load, so a message found below comes from this load; building it
        // is part of the time.
        Station s;
        loadSettings(s, a.app.settingsDir);
        if (!s.messages.empty()) state.SkipWithError("load failed");
    }
}
BENCHMARK(BM_SettingsLoad)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vez
