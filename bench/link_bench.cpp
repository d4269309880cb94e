// Codec figures: verify-and-decode of the two analyzer frames, build of a full program packet.
#include <benchmark/benchmark.h>

#include <vector>

#include "link/decoders.h"
#include "link/frames.h"
#include "link/packets.h"

namespace vez {
namespace {

void seal(std::vector<std::uint8_t>& f) {
    const std::size_t n = f.size();
    unsigned s = 1;
    for (std::size_t i = 0; i < n - 10; ++i) s += f[i];
    for (std::size_t at = n - 10; at < n; at += 2) {
        f[at] = static_cast<std::uint8_t>(s);
        f[at + 1] = static_cast<std::uint8_t>(s >> 8);
        s += f[at] + f[at + 1];
    }
}

std::vector<std::uint8_t> fullRecordFrame() {
    std::vector<std::uint8_t> f(512, 0);
    f[0] = 5;
    f[1] = 33;
    for (int i = 0; i < 33; ++i) {
        std::uint8_t* r = f.data() + 2 + 15 * i;
        r[0] = static_cast<std::uint8_t>(i);
        r[5] = static_cast<std::uint8_t>(i * 7);
        r[7] = static_cast<std::uint8_t>((i % 8) | 0x20);
        r[8] = 0x55;
        r[9] = 0x06;
        r[10] = 0x80;
        r[11] = 0x60;
        r[12] = 0x00;
        r[13] = 0xCE;
        r[14] = 0x21;
    }
    seal(f);
    return f;
}

void BM_RecordFrameVerifyAndDecode(benchmark::State& state) {
    const auto frame = fullRecordFrame();
    Station station;
    double sink = 0;
    station.hooks.processMeasuredPoint = [&](Station&, const MeasuredPoint& p) { sink += p.voltage; };
    for (auto _ : state) {
        if (isValidRecordFrame(frame.data())) decodeRecordFrame(station, frame.data());
    }
    benchmark::DoNotOptimize(sink);
}
BENCHMARK(BM_RecordFrameVerifyAndDecode);

void BM_StatusFrameVerifyAndDecode(benchmark::State& state) {
    std::vector<std::uint8_t> frame(128, 0);
    frame[0] = 1;
    frame[1] = 21;
    for (int c = 0; c < 8; ++c) frame[10 + c] = 1;
    Station station;
    std::uint64_t clock = 1;
    for (auto _ : state) {
        // A fresh clock each time, so every frame is decoded in full.
        for (int i = 0; i < 5; ++i) frame[2 + i] = static_cast<std::uint8_t>(clock >> (8 * i));
        ++clock;
        seal(frame);
        if (isValidStatusFrame(frame.data())) decodeStatusFrame(station, frame.data());
    }
    benchmark::DoNotOptimize(station.device.clockTicks);
}
BENCHMARK(BM_StatusFrameVerifyAndDecode);

void BM_ProgramPacketBuild48Steps(benchmark::State& state) {
    Station station;
    for (int s = 0; s < kSteps; ++s) {
        DeviceStep& st = station.deviceSteps[0][s];
        st.typeCode = static_cast<std::uint8_t>(1 + s % 12);  // every one-slot kind but pulses
        st.p1 = 0.05 + 0.01 * s;
        st.p2 = 4.1;
        st.p3 = 3600;
    }
    station.requests.cycles[0] = 100;
    for (auto _ : state) {
        Packet p = buildPacket(station, packetHeader(station, PacketKind::Program, 1));
        benchmark::DoNotOptimize(p);
    }
}
BENCHMARK(BM_ProgramPacketBuild48Steps);

}  // namespace
}  // namespace vez
