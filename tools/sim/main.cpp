// vez-sim: the battery analyzer on a TCP port, driven by the wall clock.

#include <atomic>
#include <chrono>
#include <csignal>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "sim/bench_instruments.h"
#include "sim/cell_engine.h"
#include "sim/options.h"
#include "sim/switch_device.h"
#include "sim/truth_file.h"

namespace {

// The signal handler and the main loop share only this flag. It is atomic because a signal may
// interrupt the loop at any point.
std::atomic<bool> running{true};

// Only clears the flag, since little else is allowed inside a signal handler; the loop ends at its
// next check and main still prints its summary.
void requestStop(int) { running = false; }

}  // namespace

int main(int argc, char** argv) {
    using namespace vez::sim;
    // Declared ahead of the try block because everything after it reads the options.
    Options options;
    try {
        // Skips argv[0], the program's name. A bad option ends with exit code 2, a failed start
        // further down with 1, so a calling script can tell them apart.
        options = parseOptions({argv + 1, argv + argc});
    } catch (const std::invalid_argument& e) {
        std::cerr << "vez-sim: " << e.what() << "\n(see vez-sim --help)\n";
        return 2;
    }
    if (options.help) {
        std::cout << helpText();
        return 0;
    }
    // The engines get the same seed as the faults, so a single --seed governs both.
    Simulator simulator(options.simulator,
                        cellEngines(channelCells(options), options.simulator.faults.seed));
    // These stay null unless their option was given, and the loop tests the pointers. They live
    // outside the try block so that they last until main returns.
    std::unique_ptr<TruthFile> truth;
    std::unique_ptr<SwitchDevice> relaySwitch;
    std::unique_ptr<InstrumentBench> instruments;
    try {
        if (!options.truthPath.empty()) {
            truth = std::make_unique<TruthFile>(options.truthPath);
            // The device gets a bare pointer while main keeps ownership, so the file has to
            // outlive the polling loop. It is attached before listening starts.
            simulator.device().setTruth(truth.get());
        }
        simulator.listen();
        if (!options.switchAddress.empty()) {
            relaySwitch = std::make_unique<SwitchDevice>();
            relaySwitch->listen(options.switchAddress, options.switchPort);
        }
        if (!options.comDir.empty()) {
            instruments = std::make_unique<InstrumentBench>();
            instruments->open(options.comDir, options.meterCom, options.supplyCom);
        }
    } catch (const std::exception& e) {
        std::cerr << "vez-sim: " << e.what() << '\n';
        return 1;
    }
    const ModelInfo model = modelInfo(options.simulator.device.model);
    // Prints the port actually bound, which differs from the option when that is 0. std::endl
    // flushes, so a script reading through a pipe can learn the port at once.
    std::cout << "vez-sim: " << model.name << " listening on " << options.simulator.address << ':'
              << simulator.port() << std::endl;
    if (relaySwitch) {
        std::cout << "vez-sim: switch listening on " << options.switchAddress << ':'
                  << relaySwitch->port() << std::endl;
    }
    if (instruments) {
        std::cout << "vez-sim: DM3068 on " << options.comDir << "/COM" << options.meterCom
                  << ", M8812 on " << options.comDir << "/COM" << options.supplyCom << std::endl;
    }
    // Installed only once startup has succeeded; until here the signals keep the handling the
    // process started with.
    std::signal(SIGINT, requestStop);
    std::signal(SIGTERM, requestStop);
    const auto start = std::chrono::steady_clock::now();
    while (running) {
        // Time elapsed since the loop began, not a time of day. The simulator and the switch get
        // the same value within one pass.
        const auto now = std::chrono::steady_clock::now() - start;
        simulator.poll(now);
        if (relaySwitch) relaySwitch->poll(now);
        // Polled after the switch, so the meter sees the relays as this pass left them; without a
        // switch the relay mask is 0.
        if (instruments) instruments->poll(simulator.device(), relaySwitch ? relaySwitch->relays() : 0);
        // Keeps the loop from taking a whole processor core, at the price of about a millisecond's
        // delay per pass.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const FaultCounts& f = simulator.faultCounts();
    // Wall time is read afresh here, turned into device ticks by the simulator and then into
    // seconds.
    const auto deviceSeconds =
        static_cast<double>(simulator.deviceTicks(std::chrono::steady_clock::now() - start)) *
        kTickSeconds;
    std::cout << "vez-sim: device time " << deviceSeconds << " s, connections " << f.connections
              << ", dropped " << f.dropped << ", silent " << f.silent << ", foreign bytes "
              << f.foreignBytes << ", split frames " << f.splitFrames << ", clock restarts "
              << f.clockRestarts << std::endl;
    return 0;
}
