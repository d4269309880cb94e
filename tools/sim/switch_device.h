#pragma once
// The controllable switch of the bench on its own TCP port: it reports its relay word
// every period and sets the relays that each valid command asks for.

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "sim/tcp.h"

namespace vez::sim {

class SwitchDevice {
public:
    using Time = std::chrono::nanoseconds;

    explicit SwitchDevice(Time reportPeriod = std::chrono::milliseconds(100))
        : period_(reportPeriod) {}

    // Throws std::system_error when the address cannot be had.
    void listen(const std::string& address, std::uint16_t port) { listener_.listen(address, port); }
    std::uint16_t port() const { return listener_.port(); }

    // `now` is the time since the bench started; never goes back.
    void poll(Time now);

    std::uint16_t relays() const { return relays_; }
    // Bytes sent on the current connection, for peers that want to know what is in flight.
    std::uint64_t bytesSent() const { return connection_.bytesWritten(); }

private:
    void takeCommands();

    Time period_;
    TcpListener listener_;
    TcpConnection connection_;
    std::vector<std::uint8_t> inbox_;
    std::uint16_t relays_ = 0;
    std::uint16_t counter_ = 0;
    Time nextReport_{};
};

// Only bits 0..12 are relays; a command's other bits are ignored.
inline constexpr std::uint16_t kRelayMask = 0x1FFF;

}  // namespace vez::sim
