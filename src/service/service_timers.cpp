#include "service/service_timers.h"

#include <algorithm>
#include <utility>

#include "link/switch_link.h"
#include "link/timer_schedule.h"
#include "service/instruments.h"
#include "service/service_run.h"

namespace vez {
namespace {

constexpr std::int64_t kSwitchTestMs = 100;
constexpr std::int64_t kSwitchReconnectMs = 1000;
constexpr std::int64_t kSerialMs = 750;
constexpr std::int64_t kServiceMs = 1000;

std::int64_t serialPeriod(int speed) {
    return std::max(kSerialMs / std::max(speed, 1), kMeterReplyMs);
}

}  // namespace

ServiceTimers::ServiceTimers(std::int64_t startMs, int speed, std::function<std::int64_t()> clock)
    : clock_(std::move(clock)),
      serialPeriod_(vez::serialPeriod(speed)),
      // Shortened by the same factor as the serial tick: a step that waits for a reading
      // in a new range waits as many serial ticks at any speed.
      servicePeriod_(serialPeriod_ * kServiceMs / kSerialMs),
      nextSwitchTest_(startMs + kSwitchTestMs),
      nextSwitchReconnect_(startMs + kSwitchReconnectMs),
      nextSerial_(startMs + serialPeriod_),
      nextService_(startMs + servicePeriod_) {}

bool ServiceTimers::awaitMeter(std::int64_t nowMs, const Station& station,
                               const SerialChannel& meter) {
    // Until a whole answer could be there: bytes still coming down the line are not one.
    const bool owed = station.meter.port == PortState::Open && station.meter.replyPending &&
                      meter.waiting() < kMeterReplyBytes;
    if (!owed) return false;
    if (awaitingSince_ < 0) awaitingSince_ = nowMs;
    // A meter that does not answer in a real-time period is queried again, as in real time.
    return nowMs - awaitingSince_ < kSerialMs;
}

void ServiceTimers::runUntil(std::int64_t nowMs, Station& station, const ServicePorts& ports) {
    while (nextDue() <= nowMs) {
        const std::int64_t due = nextDue();
        const std::int64_t procedureNow = nowMs - heldMs_;
        if (nextSwitchTest_ == due) {
            switchTestTick(station);
            rescheduleTick(nextSwitchTest_, kSwitchTestMs, nowMs);
        } else if (nextSwitchReconnect_ == due) {
            switchReconnectTick(station, ports.switchChannel);
            rescheduleTick(nextSwitchReconnect_, kSwitchReconnectMs, nowMs);
        } else if (nextSerial_ + heldMs_ == due) {
            if (awaitMeter(nowMs, station, ports.meter)) {
                // The procedure's clock stands still until the next millisecond.
                heldMs_ = nowMs + 1 - nextSerial_;
                continue;
            }
            awaitingSince_ = -1;
            serialTick(station, ports.meter, ports.supply);
            rescheduleTick(nextSerial_, serialPeriod_, procedureNow);
            // Its query is read by the next tick: however late this one came or long it took,
            // the meter has its time to answer.
            const std::int64_t doneMs = (clock_ ? clock_() : nowMs) - heldMs_;
            nextSerial_ = std::max(nextSerial_, doneMs + kMeterReplyMs);
        } else {
            serviceTick(station);
            rescheduleTick(nextService_, servicePeriod_, procedureNow);
        }
    }
}

std::int64_t ServiceTimers::nextDue() const {
    return std::min(
        {nextSwitchTest_, nextSwitchReconnect_, nextSerial_ + heldMs_, nextService_ + heldMs_});
}

}  // namespace vez
