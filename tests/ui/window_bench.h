#pragma once
// The calibration bench inside the test's own process, vez-sim's analyzer and switch on
// loopback TCP and its meter and supply on pseudo-terminals, advanced together with the
// window's timer handlers in simulated time, as fast as the machine goes. A busy machine
// makes the test slower, but no later in simulated time: the service run's step limit
// counts service ticks, and every tick sees what the bench answered before it.

#include <QApplication>
#include <QTimer>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <utility>
#include <vector>

#include "platform/serial_path.h"
#include "sim/bench_instruments.h"
#include "sim/cell_engine.h"
#include "sim/simulator.h"
#include "sim/switch_device.h"
#include "ui/main_window.h"

namespace vez::ui::test {

class WindowBench {
public:
    // The analyzer on 127.0.0.2, the switch on 127.0.0.3, the meter and the supply as COM1
    // and COM4 in `comDir`, where the window's serial ports are pointed.
    WindowBench(sim::Model model, const std::filesystem::path& comDir)
        : analyzer_(config(model), sim::cellEngines(sim::defaultCell(sim::Chemistry::LiIon), 1)) {
        analyzer_.listen();
        switch_.listen("127.0.0.3", 0);
        instruments_.open(comDir.string(), 1, 4);
        ::setenv(kComDirVariable, comDir.c_str(), 1);
    }
    std::uint16_t analyzerPort() const { return analyzer_.port(); }
    std::uint16_t switchPort() const { return switch_.port(); }

    // Advances the bench and `window` until `done` holds or `maxMs` of simulated time have
    // passed; then the display refreshes and the messages show, as after a command.
    bool advanceUntil(MainWindow& window, const std::function<bool()>& done, std::int64_t maxMs) {
        if (timers_.empty()) followTimersOf(window);
        for (const std::int64_t end = now_ + maxMs; !done() && now_ < end;) step(window);
        window.TimerRdrTimer();
        window.showPendingMessages();
        return done();
    }

private:
    struct Timer {
        void (MainWindow::*handler)();
        std::int64_t interval, next;
    };

    static sim::SimulatorConfig config(sim::Model model) {
        sim::SimulatorConfig c;
        c.address = "127.0.0.2";
        c.port = 0;
        c.device.model = model;
        return c;
    }

    // The window's timers of the links, the instruments, the service and the display, at
    // the window's own intervals.
    void followTimersOf(MainWindow& window) {
        const std::pair<const char*, void (MainWindow::*)()> timers[] = {
            {"Timer_100Hz", &MainWindow::Timer_100HzTimer},
            {"ZEVTstTmr", &MainWindow::ZEVTstTmrTimer},
            {"DIZETstTmr", &MainWindow::DIZETstTmrTimer},
            {"RSTmr", &MainWindow::RSTmrTimer},
            {"TimerClVrf", &MainWindow::TimerClVrfTimer},
            {"TimerRdr", &MainWindow::TimerRdrTimer},
        };
        for (const auto& [name, handler] : timers) {
            const std::int64_t interval = window.findChild<QTimer*>(name)->interval();
            timers_.push_back({handler, interval, now_ + interval});
        }
    }

    void step(MainWindow& window) {
        now_ += kStepMs;
        const std::chrono::milliseconds now(now_);
        analyzer_.poll(now);
        switch_.poll(now);
        instruments_.poll(analyzer_.device(), switch_.relays());
        // Loopback TCP and pseudo-terminals hold what was written for the reader's next
        // poll, so one pass of the event loop takes in all that the bench sent...
        QApplication::processEvents();
        for (Timer& t : timers_) {
            if (t.next > now_) continue;
            (window.*t.handler)();
            t.next += t.interval;
        }
        // ... and another lets out what the ticks queued for the serial ports.
        QApplication::processEvents();
    }

    // The poll tick's interval, the shortest of the window's timers.
    static constexpr std::int64_t kStepMs = 10;

    sim::Simulator analyzer_;
    sim::SwitchDevice switch_;
    sim::InstrumentBench instruments_;
    std::vector<Timer> timers_;
    std::int64_t now_ = 0;
};

}  // namespace vez::ui::test
