// Point processing of a full record frame with the files written, and the
// loading and validation of a stored RAW file of a million lines.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <vector>
#include <fstream>

#include "frame_feed.h"
#include "program/text_format.h"
#include "recording/stored_files.h"

namespace vez {
namespace {

std::filesystem::path benchDir() {
    const auto dir = std::filesystem::temp_directory_path() / "vez_recording_bench";
    std::filesystem::create_directories(dir);
    return dir;
}

// Argument 1: with the checkpoint (a workstation started from a settings directory).
void BM_RecordFrameOf33Points(benchmark::State& state) {
    FrameFeed feed(benchDir(), state.range(0) != 0, false);
    for (auto _ : state) feed.feedFrame();
    state.SetItemsProcessed(state.iterations() * 33);
}
BENCHMARK(BM_RecordFrameOf33Points)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// What a frame costs from its first point to the moment it may be acknowledged, on the disk
// the temporary directory is on: argument 1 with its lines, the checkpoint and its directory
// synced to the disk, 0 with them left in the page cache. The median and the 99th percentile
// of 2000 frames; the link delivers at most one frame per 20 ms.
void BM_DurableFrameOf33Points(benchmark::State& state) {
    FrameFeed feed(benchDir(), true, state.range(0) != 0);
    std::vector<double> ms;
    for (auto _ : state) {
        for (int f = 0; f < 2000; ++f) {
            const auto start = std::chrono::steady_clock::now();
            feed.feedFrame();
            ms.push_back(std::chrono::duration<double, std::milli>(
                             std::chrono::steady_clock::now() - start)
                             .count());
        }
    }
    std::sort(ms.begin(), ms.end());
    state.counters["median_ms"] = ms[ms.size() / 2];
    state.counters["p99_ms"] = ms[ms.size() * 99 / 100];
    state.counters["max_ms"] = ms.back();
}
BENCHMARK(BM_DurableFrameOf33Points)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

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
