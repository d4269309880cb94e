/*
 * Drives the link timers in real time on the calling thread: each pass runs what is due, prints
 * queued messages, does the once-a-second work, then sleeps until the next timer. Signals only
 * raise a counter, which a caller's `done` can test to end the loop.
 */
#include "wall_clock_loop.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <thread>

#include "link/link_timers.h"

namespace vez::ctl {
namespace {

// A type the signal handler may write while normal code reads it.
volatile std::sig_atomic_t gInterrupts = 0;

void onInterrupt(int) { gInterrupts = gInterrupts + 1; }

}  // namespace

std::int64_t wallClockMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void printMessages(Station& station) {
    while (!station.messages.empty()) {
        std::fprintf(stderr, "%s\n", station.messages.take().text.c_str());
    }
}

void catchInterrupt() {
    std::signal(SIGINT, onInterrupt);
    std::signal(SIGTERM, onInterrupt);
}

int interruptCount() { return gInterrupts; }

bool runLinkUntil(Station& station, PosixTcpChannel& analyzer, std::int64_t limitMs,
                  const std::function<bool()>& done, const std::function<void()>& everySecond,
                  const MoreTimers* more) {
    const std::int64_t start = wallClockMs();
    LinkTimers timers(start);
    std::int64_t nextSecond = start + 1000;
    while (!done()) {
        const std::int64_t now = wallClockMs();
        timers.runUntil(now, station, analyzer);
        if (more) more->runUntil(now);
        printMessages(station);
        if (now >= nextSecond) {
            // Steps from the old mark, not from `now`, so late passes add no drift: with start
            // 5000, a pass at 6030 sets 7000, not 7030.
            nextSecond += 1000;
            everySecond();
        }
        // After the second's work: a run of S seconds reports S times.
        if (limitMs > 0 && now - start >= limitMs) return false;
        // The second mark and the limit don't shorten the wait; they are noticed at the next timer
        // wake.
        const std::int64_t next =
            more ? std::min(timers.nextDue(), more->nextDue()) : timers.nextDue();
        // Negative if the work overran the due time; sleep_for then returns at once.
        std::this_thread::sleep_for(std::chrono::milliseconds(next - wallClockMs()));
    }
    return true;
}

}  // namespace vez::ctl
