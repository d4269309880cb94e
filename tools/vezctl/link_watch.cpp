/*
 * Compares the link's state with the one seen at the previous check and prints a line only on a
 * change.
 */
#include "link_watch.h"

#include <cstdio>

#include "wall_clock_loop.h"

namespace vez::ctl {

std::string analyzerName(const Station& station) {
    return station.analyzer.address + ":" + std::to_string(station.analyzer.port);
}

void LinkWatch::check(const Station& station) {
    const bool up = station.device.linkUp;
    // wasUp_ starts false, so a link that has never come up prints nothing and sets no time.
    if (up == wasUp_) return;
    wasUp_ = up;
    if (up) {
        downSinceMs_ = 0;
        std::printf("link to %s up\n", analyzerName(station).c_str());
    } else {
        downSinceMs_ = wallClockMs();
        std::printf("link to %s lost; the analyzer keeps what was not recorded\n",
                    analyzerName(station).c_str());
    }
    std::fflush(stdout);
}

std::int64_t LinkWatch::downForMs(const Station& station, std::int64_t nowMs) const {
    // Zero in downSinceMs_ means no loss was noted. Lost at 5000 and asked at 8000 gives 3000;
    // nowMs has to come from wallClockMs's clock.
    if (station.device.linkUp || downSinceMs_ == 0) return 0;
    return nowMs - downSinceMs_;
}

}  // namespace vez::ctl
