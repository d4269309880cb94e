// Arbitrary bytes as a record frame into the sum check and the decoder. The decoder runs
// whatever the sums say: a frame with valid sums may carry any payload. Every point it
// hands over becomes a line of a RAW file, so each of its figures must be a number.
#include <cmath>
#include <cstdlib>

#include "frame_input.h"
#include "fuzz_targets.h"
#include "link/decoders.h"
#include "link/frames.h"

int vez::fuzz::recordFuzz(const std::uint8_t* data, std::size_t size) {
    static vez::Station station;
    station.hooks.processMeasuredPoint = [](vez::Station&, const vez::MeasuredPoint& p) {
        for (double figure : {p.time, p.voltage, p.current, p.esr}) {
            if (!std::isfinite(figure)) std::abort();
        }
    };
    const auto frame = frameOf(data, size, vez::kRecordFrameLength);
    vez::isValidRecordFrame(frame.data());
    vez::decodeRecordFrame(station, frame.data());
    return 0;
}
