#pragma once
// A simulator and a workstation link in one process, on loopback TCP, advanced together
// one millisecond at a time in simulated time.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "core/station.h"
#include "link/link_timers.h"
#include "platform/posix_tcp_channel.h"
#include "sim/cell_engine.h"
#include "sim/simulator.h"

namespace vez::test {

// The real TCP channel, counting the packets the link sends.
class CountingChannel : public ByteChannel {
public:
    void open(const std::string& a, std::uint16_t p) override {
        tcp.open(a, p);
        bytesRead = 0;
    }
    void close() override { tcp.close(); }
    std::size_t read(std::uint8_t* b, std::size_t n) override {
        const std::size_t got = tcp.read(b, n);
        bytesRead += got;
        return got;
    }
    void write(const std::uint8_t* d, std::size_t n) override {
        ++packets;
        ++packetsThisTick;
        tcp.write(d, n);
    }
    PosixTcpChannel tcp;
    long packets = 0;
    int packetsThisTick = 0;
    std::uint64_t bytesRead = 0;  // since the last open
};

// Collects what the simulator stored, as the ground truth of a run.
class TruthPoints : public sim::PointSink {
public:
    void store(const sim::MeasuredPoint& p) override { points.push_back(p); }
    void stepEnded(const sim::StepTotals& t) override { steps.push_back(t); }
    std::vector<sim::MeasuredPoint> points;
    std::vector<sim::StepTotals> steps;
};

inline sim::SimulatorConfig simConfig(const char* address) {
    sim::SimulatorConfig c;
    c.address = address;
    c.port = 0;
    return c;
}

class SimBench {
public:
    explicit SimBench(sim::SimulatorConfig config, sim::CellParameters cell = {})
        : sim_(config, sim::cellEngines(cell, 7)), timers_(0) {
        sim_.listen();
        station.analyzer.address = config.address;
        station.analyzer.port = sim_.port();
        station.analyzer.autoConnect = true;
        sim_.device().setTruth(&truth);
        analyzer.open(station.analyzer.address, station.analyzer.port);
    }

    // Advances both sides by `ms` of simulated time; returns the most packets sent in
    // any one poll tick.
    int advance(std::int64_t ms) {
        int most = 0;
        for (std::int64_t i = 0; i < ms; ++i) {
            ++now_;
            sim_.poll(std::chrono::milliseconds(now_));
            awaitBytesInFlight();
            analyzer.packetsThisTick = 0;
            timers_.runUntil(now_, station, analyzer);
            most = std::max(most, analyzer.packetsThisTick);
        }
        return most;
    }
    // Advances until `done` holds or `maxMs` have passed; true when it held.
    bool advanceUntil(const std::function<bool()>& done, std::int64_t maxMs) {
        for (std::int64_t i = 0; i < maxMs; ++i) {
            if (done()) return true;
            advance(1);
        }
        return done();
    }
    // The workstation busy elsewhere for `ms` (a loaded machine): the simulator runs on, the
    // link's ticks come late.
    void busy(std::int64_t ms) {
        for (std::int64_t i = 0; i < ms; ++i) sim_.poll(std::chrono::milliseconds(++now_));
    }
    // The workstation's process ends and starts again `awayMs` later, while the analyzer
    // runs on: the link closes, the station is rebuilt by `startUp`, the link reopens.
    void restartWorkstation(std::int64_t awayMs, const std::function<void(Station&)>& startUp) {
        analyzer.close();
        station = Station();
        busy(awayMs);
        timers_ = LinkTimers(now_);
        startUp(station);
        analyzer.open(station.analyzer.address, station.analyzer.port);
    }
    sim::Simulator& simulator() { return sim_; }

    // Simulated time runs far ahead of the wall clock: before the workstation's tick,
    // what the simulator has sent is let arrive, so a busy machine cannot fake a lost link.
    void awaitBytesInFlight() {
        if (!sim_.connected() || !analyzer.tcp.isOpen()) return;
        const std::uint64_t sent = sim_.bytesSent();
        if (sent > analyzer.bytesRead) analyzer.tcp.waitForBytes(sent - analyzer.bytesRead, 1000);
    }
    std::int64_t now() const { return now_; }

    Station station;
    CountingChannel analyzer;
    TruthPoints truth;

private:
    sim::Simulator sim_;
    LinkTimers timers_;
    std::int64_t now_ = 0;
};

}  // namespace vez::test
