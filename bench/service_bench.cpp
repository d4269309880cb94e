// The automatic calibration of a two-channel analyzer in simulated time: the simulator, its
// switch on loopback TCP, the meter and supply on pseudo-terminals and the workstation's
// service run, all in one process. Wall time of the whole run, the link's traffic included.

#include "e2e/service_bench.h"

#include <benchmark/benchmark.h>

#include "service/service_run.h"

namespace vez {
namespace {

void BM_TwoChannelCalibration(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        test::ServiceBench bench("bench", sim::Model::Vur02);
        Station& s = bench.bench.station;
        bench.advanceUntil([&] { return bench.linksUp(); }, 5000);
        s.service.useSwitch = true;
        s.service.channels[0] = s.service.channels[1] = true;
        s.serviceRun.automaticChosen = s.serviceRun.calibrationChosen = true;
        bench.advanceUntil([&] { return startAllowed(s); }, 5000);
        state.ResumeTiming();
        startService(s, "");
        bench.advanceUntil([&] { return !s.serviceRun.open(); }, 1'500'000);
        state.PauseTiming();
        if (s.serviceReport.lines.empty() ||
            s.serviceReport.lines.back() != "Канал №2 откалиброван!") {
            state.SkipWithError("the calibration did not complete");
        }
        state.counters["simulated_s"] = static_cast<double>(bench.bench.now()) / 1000;
        state.ResumeTiming();
    }
}
BENCHMARK(BM_TwoChannelCalibration)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

}  // namespace
}  // namespace vez
