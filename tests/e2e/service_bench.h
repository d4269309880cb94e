#pragma once
// The whole calibration bench in one process, advanced together in simulated time: the
// analyzer and the switch on loopback TCP, the meter and the supply on real
// pseudo-terminals, and the workstation's link, switch, serial and service timers.

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "link/switch_link.h"
#include "platform/posix_serial_channel.h"
#include "platform/serial_path.h"
#include "service/service_timers.h"
#include "sim/bench_instruments.h"
#include "sim/switch_device.h"
#include "sim_bench.h"

namespace vez::test {

inline sim::SimulatorConfig benchConfig(sim::Model model) {
    sim::SimulatorConfig c = simConfig("127.0.0.2");
    c.device.model = model;
    return c;
}

class ServiceBench {
public:
    // `name` keeps the pseudo-terminal directory of each test apart; `speed` is the service
    // timers' (vezctl service --speed).
    ServiceBench(const std::string& name, sim::Model model = sim::Model::Dur08, int speed = 1)
        : dir_(std::filesystem::temp_directory_path() /
               ("vez_bench_com_" + std::to_string(::getpid()) + "_" + name)),
          bench(benchConfig(model)),
          timers_(0, speed) {
        std::filesystem::remove_all(dir_);
        instruments_.open(dir_.string(), 1, 4);
        ::setenv(kComDirVariable, dir_.c_str(), 1);
        relaySwitch_.listen("127.0.0.2", 0);
        Station& s = bench.station;
        s.switchConnection.address = "127.0.0.2";
        s.switchConnection.port = relaySwitch_.port();
        installSwitch(s, switchChannel_);
        connectSwitch(s, switchChannel_);
        s.serviceRun.serviceUnlocked = true;
        s.service.useMeter = true;
        s.service.useSupply = true;
        s.service.meterPort = 0;   // "COM 1"
        s.service.supplyPort = 3;  // "COM 4"
    }
    ~ServiceBench() { std::filesystem::remove_all(dir_); }

    // One millisecond of the whole bench at a time.
    void advance(std::int64_t ms) {
        for (std::int64_t i = 0; i < ms; ++i) {
            const std::int64_t now = bench.now() + 1;
            if (switchAlive) relaySwitch_.poll(std::chrono::milliseconds(now));
            // What the switch has sent arrives before the poll tick that serves it.
            const std::uint64_t sent = relaySwitch_.bytesSent();
            if (switchAlive && switchChannel_.tcp.isOpen() && sent > switchChannel_.bytesRead) {
                switchChannel_.tcp.waitForBytes(sent - switchChannel_.bytesRead, 1000);
            }
            bench.advance(1);
            pollInstruments();
            timers_.runUntil(now, bench.station, {switchChannel_, meterPort_, supplyPort_});
        }
    }
    // The workstation busy elsewhere for `ms`: the devices and instruments go on, every tick
    // of the workstation comes late.
    void busy(std::int64_t ms) {
        for (std::int64_t i = 0; i < ms; ++i) {
            if (switchAlive) relaySwitch_.poll(std::chrono::milliseconds(bench.now() + 1));
            bench.busy(1);
            pollInstruments();
        }
    }
    bool advanceUntil(const std::function<bool()>& done, std::int64_t maxMs) {
        for (std::int64_t i = 0; i < maxMs && !done(); i += 10) advance(10);
        return done();
    }
    bool linksUp() { return bench.station.device.linkUp && bench.station.switchState.switchLinkUp; }

    bool switchAlive = true;
    // False: the meter and the supply take nothing in and answer nothing, as a simulator
    // that the machine holds up.
    bool instrumentsAlive = true;

private:
    void pollInstruments() {
        if (instrumentsAlive) instruments_.poll(bench.simulator().device(), relaySwitch_.relays());
    }

    std::filesystem::path dir_;

public:
    SimBench bench;

private:
    sim::SwitchDevice relaySwitch_;
    sim::InstrumentBench instruments_;
    CountingChannel switchChannel_;
    PosixSerialChannel meterPort_, supplyPort_;
    ServiceTimers timers_;
};

}  // namespace vez::test
