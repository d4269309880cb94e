// Codec figures: verify-and-decode of the two analyzer frames, build of a full program packet.
// And what the link drains from an analyzer whose memory is full: the simulator over loopback,
// the workstation on the wall clock with every frame durably committed before it is
// acknowledged.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

#include "link/decoders.h"
#include "link/frames.h"
#include "link/link_timers.h"
#include "link/packets.h"
#include "platform/posix_tcp_channel.h"
#include "program/editor.h"
#include "recording/test_commands.h"
#include "sim/cell_engine.h"
#include "sim/packet_codec.h"
#include "sim/simulator.h"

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

using SteadyClock = std::chrono::steady_clock;

std::int64_t steadyMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               SteadyClock::now().time_since_epoch())
        .count();
}

// A workstation recording a rest step on `channels` channels into a directory of its own, with
// the checkpoint and every sync, as a recorder runs; its programs go to the simulator directly.
struct DrainedStation {
    DrainedStation(const std::filesystem::path& dir, int channels) {
        installRecording(station);
        station.app.settingsDir = dir.string();
        for (int c = 0; c < channels; ++c) {
            station.programSet.selected = c;
            showProgram(station, c);
            station.requests.cycles[static_cast<std::size_t>(c)] = 1000;
            station.deviceSteps[static_cast<std::size_t>(c)][3] =
                DeviceStep{.typeCode = 8, .p3 = 36000};  // rest for ten hours
            chooseResultFile(station, (dir / ("ch" + std::to_string(c + 1) + ".txt")).string());
            startTest(station, "01.02.2024 10:00:00");
        }
        station.requests.programRepeats = 0;
        LinkRequests& rq = station.requests;
        rq.voltageMin = rq.voltageMax = rq.chargeCurrentMax = rq.dischargeCurrentMax = notSet;
    }
    Station station;
};

// The simulator as its own program: polled every millisecond in a thread of its own, with its
// memory filled beforehand by `channels` channels sampling side by side.
class SaturatedAnalyzer {
public:
    SaturatedAnalyzer(Station& programs, int channels, std::size_t records)
        : sim_(config(), sim::cellEngines(sim::CellParameters{}, 1)) {
        sim_.listen();
        sim::Device& device = sim_.device();
        for (int c = 0; c < channels; ++c) {
            const Packet p =
                buildPacket(programs, packetHeader(programs, PacketKind::Program, c + 1));
            device.receive(*sim::readPacket(p.data()), p.data());
        }
        // Two ticks a sample: the channels' points alternate in the memory, as they do live.
        while (device.memory().size() < records) device.advanceTo(device.now() + 2);
        first_ = device.memory().oldest();
        thread_ = std::thread([this] {
            const auto start = SteadyClock::now();
            while (running_) {
                sim_.poll(SteadyClock::now() - start);
                released_ = sim_.device().memory().oldest() - first_;
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
    }
    ~SaturatedAnalyzer() {
        running_ = false;
        thread_.join();
    }
    std::uint16_t port() const { return sim_.port(); }
    // Records acknowledged so far.
    std::uint64_t released() const { return released_; }

private:
    static sim::SimulatorConfig config() {
        sim::SimulatorConfig c;
        c.port = 0;
        return c;
    }
    sim::Simulator sim_;
    std::uint64_t first_ = 0;
    std::atomic<std::uint64_t> released_{0};
    std::atomic<bool> running_{true};
    std::thread thread_;
};

// The loopback connection, counting the poll ticks that read it.
class CountedLink : public ByteChannel {
public:
    void open(const std::string& address, std::uint16_t port) override { tcp_.open(address, port); }
    void close() override { tcp_.close(); }
    std::size_t read(std::uint8_t* buffer, std::size_t maxBytes) override {
        ++reads;
        return tcp_.read(buffer, maxBytes);
    }
    void write(const std::uint8_t* data, std::size_t size) override { tcp_.write(data, size); }
    long reads = 0;

private:
    PosixTcpChannel tcp_;
};

// Argument: the channels whose points share each frame (8: every frame's commit syncs eight RAW
// files). Points drained a second over 300 frames, and what a frame's commit takes.
void BM_DrainSaturatedAnalyzer(benchmark::State& state) {
    constexpr int kFrames = 300;
    const int channels = static_cast<int>(state.range(0));
    const auto dir = std::filesystem::temp_directory_path() / "vez_link_bench_drain";
    for (auto _ : state) {
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        DrainedStation ws(dir, channels);
        Station& station = ws.station;
        SaturatedAnalyzer analyzer(station, channels, (kFrames + 60) * 33);
        std::vector<double> commitMs;
        const auto commit = station.hooks.recordFrameDone;
        station.hooks.recordFrameDone = [&](Station& s) {
            const auto& kept = s.views.frameUndo.channels;
            // A further copy of a frame took no point: it has nothing to commit.
            const bool took =
                std::any_of(kept.begin(), kept.end(), [](const auto& k) { return k.has_value(); });
            const auto start = SteadyClock::now();
            commit(s);
            if (!took) return;
            commitMs.push_back(
                std::chrono::duration<double, std::milli>(SteadyClock::now() - start).count());
        };
        CountedLink link;
        link.open("127.0.0.1", analyzer.port());
        LinkTimers timers(steadyMs());
        // From the first frame taken, so that connecting is not counted.
        std::uint64_t from = 0;
        auto started = SteadyClock::now();
        const auto deadline = started + std::chrono::seconds(60);
        while (SteadyClock::now() < deadline) {
            timers.runUntil(steadyMs(), station, link);
            const std::uint64_t released = analyzer.released();
            if (from == 0 && released > 0) {
                from = released;
                started = SteadyClock::now();
                link.reads = 0;
            }
            if (from > 0 && released - from >= kFrames * 33) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(timers.nextDue() - steadyMs()));
        }
        const double seconds = std::chrono::duration<double>(SteadyClock::now() - started).count();
        const double drained = static_cast<double>(analyzer.released() - from);
        std::sort(commitMs.begin(), commitMs.end());
        state.counters["points_per_s"] = drained / seconds;
        state.counters["ms_per_frame"] = seconds * 1000 * 33 / std::max(drained, 1.0);
        // Two at best: a frame is taken at its second copy, and the tick that took it has
        // already answered its first.
        state.counters["ticks_per_frame"] =
            static_cast<double>(link.reads) * 33 / std::max(drained, 1.0);
        if (!commitMs.empty()) {
            state.counters["commit_median_ms"] = commitMs[commitMs.size() / 2];
            state.counters["commit_p90_ms"] = commitMs[commitMs.size() * 9 / 10];
        }
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_DrainSaturatedAnalyzer)->Arg(1)->Arg(8)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
}  // namespace vez
