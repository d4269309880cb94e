#include "service/service_timers.h"

#include <algorithm>

#include "link/switch_link.h"
#include "service/instruments.h"
#include "service/service_run.h"

namespace vez {
namespace {

constexpr std::int64_t kSwitchTestMs = 100;
constexpr std::int64_t kSwitchReconnectMs = 1000;
constexpr std::int64_t kSerialMs = 750;
constexpr std::int64_t kServiceMs = 1000;

// Like a window timer, one that fell far behind fires once, not once per missed period.
void reschedule(std::int64_t& next, std::int64_t interval, std::int64_t nowMs) {
    next = std::max(next + interval, nowMs);
}

}  // namespace

ServiceTimers::ServiceTimers(std::int64_t startMs, int speed)
    : serialPeriod_(kSerialMs / std::max(speed, 1)),
      servicePeriod_(kServiceMs / std::max(speed, 1)),
      nextSwitchTest_(startMs + kSwitchTestMs),
      nextSwitchReconnect_(startMs + kSwitchReconnectMs),
      nextSerial_(startMs + serialPeriod_),
      nextService_(startMs + servicePeriod_) {}

void ServiceTimers::runUntil(std::int64_t nowMs, Station& station, const ServicePorts& ports) {
    while (nextDue() <= nowMs) {
        const std::int64_t due = nextDue();
        if (nextSwitchTest_ == due) {
            switchTestTick(station);
            reschedule(nextSwitchTest_, kSwitchTestMs, nowMs);
        } else if (nextSwitchReconnect_ == due) {
            switchReconnectTick(station, ports.switchChannel);
            reschedule(nextSwitchReconnect_, kSwitchReconnectMs, nowMs);
        } else if (nextSerial_ == due) {
            serialTick(station, ports.meter, ports.supply);
            reschedule(nextSerial_, serialPeriod_, nowMs);
        } else {
            serviceTick(station);
            reschedule(nextService_, servicePeriod_, nowMs);
        }
    }
}

std::int64_t ServiceTimers::nextDue() const {
    return std::min({nextSwitchTest_, nextSwitchReconnect_, nextSerial_, nextService_});
}

}  // namespace vez
