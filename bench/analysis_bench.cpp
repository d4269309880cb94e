// The CSV and BDF exports of a whole test: a million points read from the RAW parts and written
// as four CSV files or one BDF file, and the most heap each holds at once, which must not grow
// with the test.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <new>

#include "../tests/analysis/recorded_test.h"
#include "analysis/bdf_export.h"
#include "analysis/csv_export.h"

namespace {

// Every heap block counted while it lives, to know the most the export holds at once.
std::atomic<long long> liveBytes{0}, peakBytes{0};

void* counted(void* p) {
    if (!p) throw std::bad_alloc();
    const long long now = liveBytes += static_cast<long long>(malloc_usable_size(p));
    long long peak = peakBytes.load();
    while (now > peak && !peakBytes.compare_exchange_weak(peak, now)) {
    }
    return p;
}

// The replaced operator delete below frees what the replaced operator new took from malloc.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void release(void* p) noexcept {
    if (!p) return;
    liveBytes -= static_cast<long long>(malloc_usable_size(p));
    std::free(p);
}
#pragma GCC diagnostic pop

}  // namespace

void* operator new(std::size_t n) { return counted(std::malloc(n ? n : 1)); }
void* operator new[](std::size_t n) { return counted(std::malloc(n ? n : 1)); }
void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
void operator delete(void* p, std::size_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t) noexcept { release(p); }

namespace vez::analysis {
namespace {

std::filesystem::path benchDir() {
    const auto dir = std::filesystem::temp_directory_path() / "vez_analysis_bench";
    std::filesystem::create_directories(dir);
    return dir;
}

// A test of ten cycles and about `points` points, recorded once per size.
TestFiles testOf(long points) {
    static std::map<long, TestFiles> tests;
    if (const auto it = tests.find(points); it != tests.end()) return it->second;
    const std::string name = "test" + std::to_string(points);
    test::SyntheticCell cell;
    cell.cycles = 10;
    cell.amps = 1;
    // Two sample runs per cycle, one a discharge and one a charge.
    cell.capacityAh = static_cast<double>(points) / (2.0 * cell.cycles) * cell.sampleSeconds / 3600;
    test::recordSyntheticTest(benchDir().string(), name, cell);
    return tests[points] = findTestFiles((benchDir() / (name + ".txt")).string());
}

void BM_ExportTestCsv(benchmark::State& state) {
    const TestFiles files = testOf(state.range(0));
    const std::string out = (benchDir() / "csv").string();
    long long points = 0;
    peakBytes = liveBytes.load();
    const long long before = liveBytes.load();
    for (auto _ : state) {
        const ExportResult r = exportTestCsv(files, out, {});
        if (!r.failed.empty() || !r.problems.empty()) state.SkipWithError("export failed");
        points = r.points;
    }
    state.SetItemsProcessed(state.iterations() * points);
    state.counters["points"] = static_cast<double>(points);
    state.counters["heap_peak_MB"] = static_cast<double>(peakBytes.load() - before) / (1 << 20);
}
BENCHMARK(BM_ExportTestCsv)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

// The same test as a Battery Data Format file, plain (0) or gzip (1): the time, and the most
// heap it holds at once for 100,000 and 1,000,000 points, which must be the same.
void BM_ExportTestBdf(benchmark::State& state) {
    const TestFiles files = testOf(state.range(0));
    const std::string out = (benchDir() / "bdf").string();
    BdfOptions options{"Lab", "cell", std::nullopt, state.range(1) != 0};
    long long points = 0;
    peakBytes = liveBytes.load();
    const long long before = liveBytes.load();
    for (auto _ : state) {
        std::filesystem::remove_all(out);
        const BdfExport r = exportTestBdf(files, out, options, {});
        if (!r.failed.empty() || !r.problems.empty()) state.SkipWithError("export failed");
        points = r.points;
    }
    state.SetItemsProcessed(state.iterations() * points);
    state.counters["points"] = static_cast<double>(points);
    state.counters["heap_peak_MB"] = static_cast<double>(peakBytes.load() - before) / (1 << 20);
}
BENCHMARK(BM_ExportTestBdf)
    ->Args({100'000, 0})
    ->Args({1'000'000, 0})
    ->Args({1'000'000, 1})
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vez::analysis
