// Point processing of a full record frame with the files written, and the
// loading and validation of a stored RAW file of a million lines.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

#include "core/station.h"
#include "program/text_format.h"
#include "recording/stored_files.h"
#include "recording/test_commands.h"

namespace vez {
namespace {

std::filesystem::path benchDir() {
    const auto dir = std::filesystem::temp_directory_path() / "vez_recording_bench";
    std::filesystem::create_directories(dir);
    return dir;
}

// Argument 1: a workstation started from a settings directory, which writes the recording
// checkpoint after every frame.
void BM_RecordFrameOf33Points(benchmark::State& state) {
    Station station;
    installRecording(station);
    if (state.range(0) != 0) station.app.settingsDir = benchDir().string();
    station.programSet.programs[0].objectName = "cell";
    station.programSet.programs[0].cycleFileOn = true;
    station.deviceSteps[0][3].typeCode = 4;
    station.requests.cycles[0] = 1000;
    chooseResultFile(station, (benchDir() / "frame.txt").string());
    startTest(station, "01.02.2024 10:00:00");
    double time = 0;
    std::uint32_t cycle = 1;
    int step = 3;
    for (auto _ : state) {
        for (int i = 0; i < 33; ++i) {
            time += 0.2;
            // A new step every 1000 points and a new cycle every 4 steps, as in a test.
            if (time > 200) {
                time = 0.2;
                if (++step == 7) {
                    step = 3;
                    ++cycle;
                }
            }
            station.hooks.processMeasuredPoint(
                station, MeasuredPoint{0, cycle, static_cast<std::uint8_t>(step), 11, time,
                                       4.0 - time * 0.001, -1.0, 0.02});
        }
        // The link's call after the frame's last point, which hands the lines to the system.
        station.hooks.recordFrameDone(station);
        // The views would grow without end; the charts keep them, the benchmark not.
        if (station.views.raw[0].lines.size() > 100000) station.views.raw[0].lines.resize(20);
    }
    state.SetItemsProcessed(state.iterations() * 33);
}
BENCHMARK(BM_RecordFrameOf33Points)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_LoadAndValidateMillionLineRawFile(benchmark::State& state) {
    const std::string path = (benchDir() / "million-00000007.txt").string();
    {
        std::ofstream out(path, std::ios::binary);
        out << "\xCE\xE1\xFA\xE5\xEA\xF2: cell\r\n"
            << "  Cycle  Step   Time,s    U,V    I,mA  ESR,R    Q,mAh    E,mWh\r\n";
        for (int i = 0; i < 1'000'000; ++i) {
            out << "      7  4DCC " << padLeft(formatFixed8(i * 0.2), 9).substr(1)
                << " 3.9000 -1000.0 .02000 -.277778 -1.08333\r\n";
        }
    }
    for (auto _ : state) {
        const auto lines = loadResultLines(path);
        benchmark::DoNotOptimize(findCycle(*lines));
    }
    std::filesystem::remove(path);
}
BENCHMARK(BM_LoadAndValidateMillionLineRawFile)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vez
