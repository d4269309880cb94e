// Arbitrary bytes as a status frame into the sum check and the decoder. The decoder runs
// whatever the sums say: a frame with valid sums may carry any payload.
#include "frame_input.h"
#include "fuzz_targets.h"
#include "link/decoders.h"
#include "link/frames.h"

int vez::fuzz::statusFuzz(const std::uint8_t* data, std::size_t size) {
    // Kept between inputs: a frame is decoded against the clock of the one before.
    static vez::Station station;
    const auto frame = frameOf(data, size, vez::kStatusFrameLength);
    vez::isValidStatusFrame(frame.data());
    vez::decodeStatusFrame(station, frame.data());
    return 0;
}
