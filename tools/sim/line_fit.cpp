#include "sim/line_fit.h"

namespace vez::sim {

void TwoPointFit::record(Level level, double raw, double truth) {
    // A raw zero carries no gain; keeping the line is safer than dividing by it.
    if (raw == 0) return;
    pairs_[static_cast<std::size_t>(level)] = Pair{raw, truth};
    const auto& [high, low] = pairs_;
    if (high && low && high->raw != low->raw) {
        const double gain = (high->truth - low->truth) / (high->raw - low->raw);
        line_ = {gain, high->truth - gain * high->raw};
    } else {
        line_ = {truth / raw, 0};
    }
}

}  // namespace vez::sim
