#pragma once
// Says when the analyzer's link is lost and when it is back, once each, instead of repeating
// the last state it knew as if nothing had happened.

#include <cstdint>
#include <string>

#include "core/station.h"

namespace vez::ctl {

class LinkWatch {
public:
    // Prints a line when the link has gone down or come up since the last call.
    void check(const Station& station);
    // How long the link has been down at `nowMs` (0 while it is up or was never up).
    std::int64_t downForMs(const Station& station, std::int64_t nowMs) const;

private:
    bool wasUp_ = false;
    std::int64_t downSinceMs_ = 0;
};

// "H:P", as the messages name the analyzer.
std::string analyzerName(const Station& station);

}  // namespace vez::ctl
