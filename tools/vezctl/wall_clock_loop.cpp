#include "wall_clock_loop.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <thread>

#include "link/link_timers.h"

namespace vez::ctl {
namespace {

volatile std::sig_atomic_t gInterrupts = 0;

void onInterrupt(int) { gInterrupts = gInterrupts + 1; }

std::int64_t nowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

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
                  const std::function<bool()>& done, const std::function<void()>& everySecond) {
    const std::int64_t start = nowMs();
    LinkTimers timers(start);
    std::int64_t nextSecond = start + 1000;
    while (!done()) {
        const std::int64_t now = nowMs();
        if (limitMs > 0 && now - start >= limitMs) return false;
        timers.runUntil(now, station, analyzer);
        printMessages(station);
        if (now >= nextSecond) {
            nextSecond += 1000;
            everySecond();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(timers.nextDue() - nowMs()));
    }
    return true;
}

}  // namespace vez::ctl
