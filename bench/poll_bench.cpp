// The poll tick over one full 8192-byte read: clean frames, foreign bytes, and the
// worst case where every byte is a candidate frame start.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "link/frame_scan.h"
#include "link/poll_loop.h"

namespace vez {
namespace {

// Hands the same prepared read to every tick; what the tick sends is dropped.
class ReplayChannel : public ByteChannel {
public:
    explicit ReplayChannel(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}
    void open(const std::string&, std::uint16_t) override {}
    void close() override {}
    // Every call starts again at the first byte, so the channel never runs dry.
    std::size_t read(std::uint8_t* buffer, std::size_t maxBytes) override {
        const std::size_t n = std::min(maxBytes, bytes_.size());
        std::memcpy(buffer, bytes_.data(), n);
        return n;
    }
    void write(const std::uint8_t*, std::size_t n) override { written += n; }
    std::size_t written = 0;

private:
    std::vector<std::uint8_t> bytes_;
};

// Builds a 128-byte frame with the low five bytes of the clock at 2 to 6, lowest first, and five
// 16-bit sums from byte 118. The sum starts at 1, and each stored sum's two bytes are added before
// the next, so later sums cover earlier ones. For clock 1 the first is 1 + 1 + 21 + 1 = 24, then
// 48, 96, 192 and 384.
std::vector<std::uint8_t> statusFrame(std::uint64_t clock) {
    std::vector<std::uint8_t> f(128, 0);
    f[0] = 1;
    f[1] = 21;
    for (int i = 0; i < 5; ++i) f[2 + i] = static_cast<std::uint8_t>(clock >> (8 * i));
    unsigned s = 1;
    for (int i = 0; i < 118; ++i) s += f[i];
    for (int at = 118; at < 128; at += 2) {
        f[at] = static_cast<std::uint8_t>(s);
        f[at + 1] = static_cast<std::uint8_t>(s >> 8);
        s += f[at] + f[at + 1];
    }
    return f;
}

// Padding or cutting to 8192 bytes keeps the byte rate right for any input. The station and
// scanner live through all ticks, so each tick meets the state the previous one left.
void runTicks(benchmark::State& state, std::vector<std::uint8_t> read) {
    read.resize(8192, 0);
    ReplayChannel channel(std::move(read));
    Station station;
    FrameScanner scanner;
    for (auto _ : state) pollTick(station, channel, scanner);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 8192);
}

void BM_PollTickCleanFrames(benchmark::State& state) {
    std::vector<std::uint8_t> read;
    // Exactly 64 frames fit, with clocks 1 to 64, so no padding is added.
    for (std::uint64_t c = 1; read.size() + 128 <= 8192; ++c) {
        const auto f = statusFrame(c);
        read.insert(read.end(), f.begin(), f.end());
    }
    runTicks(state, read);
}
BENCHMARK(BM_PollTickCleanFrames);

void BM_PollTickForeignBytes(benchmark::State& state) {
    std::vector<std::uint8_t> read(8192);
    std::uint32_t x = 12345;
    for (auto& b : read) {
        // A fixed-seed generator that relies on unsigned wrap-around gives the same bytes every
        // run. Bits 16 to 23 are taken because the lowest bits of such a generator repeat quickly.
        x = x * 1103515245 + 12345;
        b = static_cast<std::uint8_t>(x >> 16);
    }
    runTicks(state, read);
}
BENCHMARK(BM_PollTickForeignBytes);

void BM_PollTickAllOnes(benchmark::State& state) { runTicks(state, std::vector<std::uint8_t>(8192, 1)); }
BENCHMARK(BM_PollTickAllOnes);

void BM_PollTickAllFives(benchmark::State& state) { runTicks(state, std::vector<std::uint8_t>(8192, 5)); }
BENCHMARK(BM_PollTickAllFives);

}  // namespace
}  // namespace vez
