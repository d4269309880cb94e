#pragma once
// The analyzer on the network: a device behind a non-blocking TCP port. Everything happens
// in poll(now), with `now` passed in, so the executable and the tests drive the same code,
// one with the wall clock and the other with time they choose.

#include <chrono>
#include <cstdint>
#include <optional>
#include <random>
#include <string>

#include "sim/device.h"
#include "sim/outbox.h"
#include "sim/packet_reader.h"
#include "sim/tcp.h"

namespace vez::sim {

// Misbehaviour on purpose, for testing the workstation's link. Counts are per connection.
struct Faults {
    int dropAfterFrames = 0;               // close the connection after this many frames
    int silentAfterFrames = 0;             // send nothing more after this many frames
    std::size_t foreignBytes = 0;          // foreign bytes ahead of every frame
    int splitEvery = 0;                    // every n-th frame leaves in two writes, 25 ms apart
    std::optional<double> restartClockAt;  // device seconds at which the clock restarts
    // The link faults (drop, silence, foreign bytes, split frames) stop after this many
    // seconds of the connection clock, so that a test sees the workstation catch up.
    std::optional<double> linkFaultsFor;
    std::uint32_t seed = 1;                // also draws the channels' own measuring errors
};

struct SimulatorConfig {
    std::string address = "127.0.0.1";
    std::uint16_t port = 5003;
    DeviceConfig device;
    // Frames are paced on the connection's clock, so the workstation sees the same traffic at
    // any speed; the device clock runs `speed` times faster.
    std::chrono::nanoseconds statusPeriod = std::chrono::milliseconds(100);
    std::chrono::nanoseconds recordRepeat = std::chrono::milliseconds(5);
    double speed = 1.0;
    // The device clock keeps to the wall clock this long before it runs `speed` times
    // faster: time for a workstation to start tests while the records still drain.
    std::chrono::nanoseconds warmUp{0};
    Faults faults;
};

// The faults injected so far, for a soak's summary.
struct FaultCounts {
    int connections = 0;
    int dropped = 0;
    int silent = 0;
    long long foreignBytes = 0;
    int splitFrames = 0;
    int clockRestarts = 0;
};

class Simulator {
public:
    using Time = std::chrono::nanoseconds;

    Simulator(SimulatorConfig config, EngineFactory engines);

    // Takes the address and port; throws std::system_error when they cannot be had.
    void listen();
    std::uint16_t port() const { return listener_.port(); }

    // `now` is the connection's time since the simulator started; never goes back.
    void poll(Time now);

    Device& device() { return device_; }
    bool connected() const { return connection_.open(); }
    // Bytes sent on the current connection, for peers that want to know what is in flight.
    std::uint64_t bytesSent() const { return connection_.bytesWritten(); }
    Ticks deviceTicks(Time now) const;
    const FaultCounts& faultCounts() const { return counts_; }

private:
    // The link faults in force at `now`.
    const Faults& linkFaults(Time now) const;
    void serveConnection(Time now);
    void send(std::span<const std::uint8_t> frame, Time now);

    SimulatorConfig config_;
    Device device_;
    TcpListener listener_;
    TcpConnection connection_;
    PacketReader reader_;
    Outbox outbox_;
    std::mt19937 random_;
    Time nextStatus_{};
    Time nextRecord_{};
    int framesSent_ = 0;
    bool clockRestarted_ = false;
    bool silentCounted_ = false;
    FaultCounts counts_;
};

}  // namespace vez::sim
