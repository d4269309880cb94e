#pragma once
// When a periodic tick falls due next, for the tick functions the programs drive from a clock.

#include <cstdint>

namespace vez {

// Like a window timer, one that fell behind fires once and keeps its period from then on: never
// again at once for the periods it missed. `next` is when it was due and has just fired.
inline void rescheduleTick(std::int64_t& next, std::int64_t interval, std::int64_t nowMs) {
    next += interval;
    if (next <= nowMs) next = nowMs + interval;
}

}  // namespace vez
