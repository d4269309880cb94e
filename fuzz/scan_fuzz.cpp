// Arbitrary reads through the whole poll tick: scan, decode and answer.
#include <algorithm>
#include <cstring>

#include "fuzz_targets.h"
#include "link/frame_scan.h"
#include "link/poll_loop.h"

namespace {

class FuzzRead : public vez::ByteChannel {
public:
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    void open(const std::string&, std::uint16_t) override {}
    void close() override {}
    // Nothing is consumed: a second read within the tick gets the same bytes again from the start,
    // cut to maxBytes.
    std::size_t read(std::uint8_t* buffer, std::size_t maxBytes) override {
        const std::size_t n = std::min(maxBytes, size);
        std::memcpy(buffer, data, n);
        return n;
    }
    void write(const std::uint8_t*, std::size_t) override {}
};

}  // namespace

int vez::fuzz::scanFuzz(const std::uint8_t* data, std::size_t size) {
    // Station and scanner outlive the call, so what one input leaves in them meets the next; a
    // failure may need the earlier inputs to reproduce.
    static vez::Station station;
    static vez::FrameScanner scanner;
    static int points = 0;
    // Each decoded point marks its frame as the one to acknowledge.
    station.hooks.processMeasuredPoint = [](vez::Station& s, const vez::MeasuredPoint&) {
        ++points;
        s.device.ackFrameNumber = s.device.decodingFrameNumber;
    };
    FuzzRead channel;
    channel.data = data;
    channel.size = size;
    vez::pollTick(station, channel, scanner);
    return 0;
}
