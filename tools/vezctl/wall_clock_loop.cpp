#include "wall_clock_loop.h"

#include <csignal>
#include <chrono>
#include <cstdio>
#include <thread>

#include "link/link_timers.h"

namespace vez::ctl {
namespace {

volatile std::sig_atomic_t gInterrupted = 0;

void onInterrupt(int) { gInterrupted = 1; }

std::int64_t nowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void printMessages(Station& station) {
    while (!station.messages.empty()) {
        std::fprintf(stderr, "%s\n", station.messages.take().text.c_str());
    }
}

}  // namespace

void catchInterrupt() {
    std::signal(SIGINT, onInterrupt);
    std::signal(SIGTERM, onInterrupt);
}

bool interrupted() { return gInterrupted != 0; }

void runWallClock(Station& station, PosixTcpChannel& analyzer, double seconds,
                  const std::function<bool()>& everySecond) {
    const std::int64_t start = nowMs();
    const std::int64_t end = seconds > 0 ? start + static_cast<std::int64_t>(seconds * 1000) : -1;
    LinkTimers timers(start);
    std::int64_t nextSecond = start + 1000;
    while (!interrupted()) {
        const std::int64_t now = nowMs();
        timers.runUntil(now, station, analyzer);
        printMessages(station);
        if (now >= nextSecond) {
            nextSecond += 1000;
            if (!everySecond()) return;
        }
        if (end >= 0 && now >= end) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(timers.nextDue() - nowMs()));
    }
}

}  // namespace vez::ctl
