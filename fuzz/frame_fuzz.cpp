// Arbitrary bytes into the sum check and both decoders, as the poll loop would see them.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "link/decoders.h"
#include "link/frames.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static vez::Station station;
    station.hooks.processMeasuredPoint = [](vez::Station&, const vez::MeasuredPoint& p) {
        volatile double sink = p.time + p.voltage + p.current + p.esr;
        (void)sink;
    };
    for (std::size_t len : {vez::kStatusFrameLength, vez::kRecordFrameLength}) {
        std::vector<std::uint8_t> frame(len, 0);
        std::copy(data, data + std::min(size, len), frame.begin());
        vez::verifyReceiveSums(frame.data(), len);
        // Decode regardless of the sums too: a valid frame may carry any payload.
        if (len == vez::kStatusFrameLength) {
            vez::isValidStatusFrame(frame.data());
            vez::decodeStatusFrame(station, frame.data());
        } else {
            vez::isValidRecordFrame(frame.data());
            vez::decodeRecordFrame(station, frame.data());
        }
    }
    return 0;
}
