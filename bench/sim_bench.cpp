// Simulator throughput: device seconds per wall second for a full analyzer, and the cost of
// the frames it sends.

#include <benchmark/benchmark.h>

#include "sim/cell_engine.h"
#include "sim/device.h"
#include "sim/frame_sums.h"

namespace vez::sim {
namespace {

// Eight channels cycling a cell, each recording every sample (about every 13 ms).
void BM_EightChannelsEverySample(benchmark::State& state) {
    Device device{DeviceConfig{}, cellEngines(CellParameters{}, 1)};
    Packet p{};
    p[0] = kPacketType;
    p[2] = 2;
    put24(p.data() + 3, 9999998);
    p[7] = 0xFF;  // every channel a master
    for (std::size_t at = 10; at < 18; at += 2) put16(p.data() + at, 0xFFFF);
    std::uint8_t* slot = p.data() + 24 + 30;
    const auto fill = [](std::uint8_t* s, std::uint8_t type, std::int16_t amps, double volts) {
        s[0] = type;
        put16(s + 2, static_cast<std::uint16_t>(amps));
        put16(s + 4, static_cast<std::uint16_t>(volts * 6400));
        put24(s + 6, 549316);  // one hour
    };
    fill(slot, 1, 12800, 4.1);        // charge 1 A to 4.1 V
    fill(slot + 10, 4, -12800, 3.2);  // discharge 1 A to 3.2 V
    for (std::uint8_t c = 1; c <= 8; ++c) {
        p[1] = c;
        const auto sums = transmitSums(p.data());
        for (std::size_t k = 0; k < 4; ++k) put16(p.data() + 504 + 2 * k, sums[k]);
        device.receive(*readPacket(p.data()), p.data());
    }
    constexpr Ticks kSecond = 153;
    Ticks now = 0;
    for (auto _ : state) {
        now += kSecond;
        device.advanceTo(now);
        // Keep the memory draining as a workstation would.
        while (const RecordFrame* f = device.nextRecordTransmission()) {
            const PacketHeader ack{.kind = PacketKind::Acknowledge,
                                   .value = get16(f->data() + 500)};
            device.receive(ack, f->data());
        }
    }
    state.counters["device_s_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_EightChannelsEverySample)->Unit(benchmark::kMillisecond);

void BM_StatusFrame(benchmark::State& state) {
    Device device{DeviceConfig{}, cellEngines(CellParameters{}, 1)};
    for (auto _ : state) benchmark::DoNotOptimize(device.statusFrame());
}
BENCHMARK(BM_StatusFrame);

}  // namespace
}  // namespace vez::sim
