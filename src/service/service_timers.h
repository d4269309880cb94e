#pragma once
// The switch link's, the serial instruments' and the service run's timers from a
// millisecond clock, for programs without a Qt event loop and for tests in simulated
// time. `speed` shortens the serial and service periods together, so a procedure runs
// faster against a simulator while every step keeps its count of ticks.

#include <cstdint>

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
    ServiceTimers(std::int64_t startMs, int speed = 1);

    // Runs every tick that has fallen due by nowMs, in time order.
    void runUntil(std::int64_t nowMs, Station& station, const ServicePorts& ports);
    std::int64_t nextDue() const;

private:
    std::int64_t serialPeriod_, servicePeriod_;
    std::int64_t nextSwitchTest_, nextSwitchReconnect_, nextSerial_, nextService_;
};

}  // namespace vez
