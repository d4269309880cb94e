#pragma once
// The switch link's, the serial instruments' and the service run's timers from a
// millisecond clock, for programs without a Qt event loop and for tests in simulated
// time. `speed` shortens the serial and service periods together, so a procedure runs
// faster against a simulator while every step keeps its count of ticks; but the serial
// tick never comes sooner than the meter can answer (kMeterReplyMs), so a faster speed
// than that allows runs at what it allows. And a procedure keeps to its meter's pace: while
// the answer the serial tick is due to read has not come, the serial and service ticks
// wait for it, as long as a real-time serial period at most.

#include <cstdint>
#include <functional>

#include "core/byte_channel.h"
#include "core/serial_channel.h"
#include "core/station.h"

namespace vez {

struct ServicePorts {
    ByteChannel& switchChannel;
    SerialChannel& meter;
    SerialChannel& supply;
};

class ServiceTimers {
public:
    // `clock` tells the time once a tick is done (on a loaded machine a tick can take long);
    // without it a tick takes no time.
    explicit ServiceTimers(std::int64_t startMs, int speed = 1,
                           std::function<std::int64_t()> clock = {});

    // Runs every tick that has fallen due by nowMs, in time order.
    void runUntil(std::int64_t nowMs, Station& station, const ServicePorts& ports);
    std::int64_t nextDue() const;

    std::int64_t serialPeriod() const { return serialPeriod_; }
    std::int64_t servicePeriod() const { return servicePeriod_; }

private:
    // Whether the serial tick due now waits for the meter's answer.
    bool awaitMeter(std::int64_t nowMs, const Station& station, const SerialChannel& meter);

    std::function<std::int64_t()> clock_;
    std::int64_t serialPeriod_, servicePeriod_;
    // The switch's ticks keep to the clock; the serial and service ticks to the procedure's,
    // which stood still for `heldMs_` while the meter was awaited.
    std::int64_t nextSwitchTest_, nextSwitchReconnect_, nextSerial_, nextService_;
    std::int64_t heldMs_ = 0;
    std::int64_t awaitingSince_ = -1;  // when the serial tick began to wait; -1: it does not
};

}  // namespace vez
