// The window's figures: the 200 ms display refresh with eight running channels and
// views of 100 000 lines, start-up with eight such channels restored, and the worst
// delay of a 10 ms tick while the window runs and a 100 000-line view grows.
#include <benchmark/benchmark.h>

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTabWidget>
#include <QTimer>
#include <filesystem>

#include "offscreen_application.h"
#include "core/settings_file.h"
#include "core/text_file.h"
#include "program/editor.h"
#include "recording/test_commands.h"
#include "ui/main_window.h"
#include "ui/scripted_dialogs.h"

namespace vez::ui {
namespace {

namespace fs = std::filesystem;
constexpr int kLines = 100000;

// A working directory whose Settings.bin has eight channels recording, each into a RAW
// part and a CLK file of 100 000 lines that recording itself wrote.
fs::path workingDir() {
    static const fs::path dir = [] {
        const fs::path d = fs::temp_directory_path() / "vez_ui_bench";
        fs::remove_all(d);
        fs::create_directories(d);
        Station s;
        installRecording(s);
        TestProgram& p = s.programSet.programs[0];
        p.objectName = "cell";
        p.cycleFileOn = true;
        s.deviceSteps[0][3].typeCode = 4;
        s.requests.cycles[0] = 1000;
        showProgram(s, 0);  // the file choice stores the editor into the program first
        chooseResultFile(s, (d / "source.txt").string());
        startTest(s, "01.02.2024 10:00:00");
        for (int i = 1; i <= kLines; ++i) {
            s.hooks.processMeasuredPoint(
                s, MeasuredPoint{0, 1, static_cast<std::uint8_t>(3 + i / 25000), 11, i * 0.2,
                                 4.0 - i * 1e-6, -1.0, 0.02});
        }
        s.hooks.recordFrameDone(s);
        const auto raw = *readTextFile(p.rawFileName);
        std::vector<std::string> clk = *readTextFile(p.clkFileName);
        while (clk.size() < kLines) clk.push_back(clk.back());
        Station settings;
        for (int c = 0; c < kChannels; ++c) {
            TestProgram& q = settings.programSet.programs[static_cast<std::size_t>(c)];
            q = p;
            q.master = true;
            q.rawFileName = (d / ("ch" + std::to_string(c + 1) + "-00000001.txt")).string();
            q.clkFileName = (d / ("ch" + std::to_string(c + 1) + "-CLK.txt")).string();
            writeTextFile(q.rawFileName, raw);
            writeTextFile(q.clkFileName, clk);
        }
        settings.window.activeTab = 2;  // "Результаты": the channel's views in sight
        settings.app.settingsDir = d.string();
        settings.app.ready = true;
        saveSettings(settings);
        return d;
    }();
    return dir;
}

std::unique_ptr<MainWindow> openWindow(bool timers) {
    auto w = std::make_unique<MainWindow>(WindowOptions{workingDir().string(), timers},
                                          std::make_unique<ScriptedDialogs>());
    w->show();
    QApplication::processEvents();
    return w;
}

// Eight channels running: live values move and each channel's views grow by a line.
void advance(Station& s, int tick) {
    s.device.linkUp = true;
    s.device.deviceType = 21;
    s.device.linkTestTicks = 0;
    for (int c = 0; c < kChannels; ++c) {
        const auto ci = static_cast<std::size_t>(c);
        ChannelState& ch = s.channels[ci];
        ch.mode = 11;
        ch.voltage = 3.7 - tick * 1e-4;
        ch.current = -1.0;
        ch.rangeCode = 0;
        ch.esr = 0.021;
        LineList& raw = s.views.raw[ci].lines;
        raw.push_back(raw.back());
        s.views.clk[ci].push_back(s.views.clk[ci].back());
    }
}

void BM_DisplayRefreshEightChannels100kLineViews(benchmark::State& state) {
    ensureOffscreenApplication();
    auto w = openWindow(false);
    w->TimerRdrTimer();
    int tick = 0;
    for (auto _ : state) {
        advance(w->station(), ++tick);
        w->TimerRdrTimer();
    }
    state.counters["shown_lines"] = static_cast<double>(w->station().views.raw[0].lines.size());
}
BENCHMARK(BM_DisplayRefreshEightChannels100kLineViews)->Unit(benchmark::kMillisecond);

void BM_StartUpWithEightRestoredChannels(benchmark::State& state) {
    ensureOffscreenApplication();
    workingDir();
    for (auto _ : state) {
        auto w = openWindow(false);
        benchmark::DoNotOptimize(w->station().app.ready);
        state.PauseTiming();
        w.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StartUpWithEightRestoredChannels)->Unit(benchmark::kMillisecond)->Iterations(5);

// The window with all its timers for 3 s while the shown 100 000-line view grows every
// 200 ms; a 10 ms precise timer beside the poll tick measures how late the event loop
// serves it. With `switchView` the Results tab also changes view every second, which
// sets a whole 100 000-line text.
void pollDelay(benchmark::State& state, bool switchView) {
    ensureOffscreenApplication();
    for (auto _ : state) {
        auto w = openWindow(true);
        Station& s = w->station();
        int tick = 0;
        QTimer grow;
        QElapsedTimer handler;
        qint64 worstHandler = 0;
        QObject::connect(&grow, &QTimer::timeout, [&] {
            handler.start();
            advance(s, ++tick);
            if (switchView && tick % 5 == 0) {
                const QByteArray name = tick % 10 ? "RadioBRsltGrp02" : "RadioBRsltGrp01";
                w->findChild<QAbstractButton*>(name)->click();
            }
            worstHandler = std::max(worstHandler, handler.nsecsElapsed());
        });
        grow.start(200);
        QElapsedTimer clock;
        clock.start();
        qint64 last = 0, worst = 0;
        QTimer probe;
        probe.setTimerType(Qt::PreciseTimer);
        QObject::connect(&probe, &QTimer::timeout, [&] {
            const qint64 now = clock.nsecsElapsed();
            worst = std::max(worst, now - last);
            last = now;
        });
        probe.start(10);
        // The first paint of the whole window is start-up, not running.
        while (clock.elapsed() < 500) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        last = clock.nsecsElapsed();
        worst = 0;
        while (clock.elapsed() < 3500) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        state.counters["worst_tick_gap_ms"] = static_cast<double>(worst) / 1e6;
        state.counters["worst_grow_ms"] = static_cast<double>(worstHandler) / 1e6;
        s.messages = {};
        w.reset();
    }
}
void BM_PollTickWorstDelayWhileAViewGrows(benchmark::State& state) { pollDelay(state, false); }
void BM_PollTickWorstDelayWithViewSwitches(benchmark::State& state) { pollDelay(state, true); }
BENCHMARK(BM_PollTickWorstDelayWhileAViewGrows)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_PollTickWorstDelayWithViewSwitches)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace vez::ui

namespace vez::ui {
namespace {

// Choosing another 100 000-line view on the Results tab: the click and its refresh.
void BM_ChooseAnother100kLineView(benchmark::State& state) {
    ensureOffscreenApplication();
    auto w = openWindow(false);
    advance(w->station(), 1);
    int k = 0;
    for (auto _ : state) {
        const QByteArray name = ++k % 2 ? "RadioBRsltGrp02" : "RadioBRsltGrp01";
        w->findChild<QAbstractButton*>(name)->click();
        QApplication::processEvents();  // the new view's paint
    }
    w->station().messages = {};
}
BENCHMARK(BM_ChooseAnother100kLineView)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vez::ui

namespace vez::ui {
namespace {

// Keystrokes in the password field with an access code stored (saving the settings stores
// one), one wrong code after another: the handler with the display refresh it brings, and
// the slowest of them, which is how late the 10 ms poll can get while the operator types.
void BM_PasswordKeystrokeWithAStoredCode(benchmark::State& state) {
    ensureOffscreenApplication();
    auto w = openWindow(false);
    w->station().device.linkUp = true;  // the field takes the code
    w->findChild<QTabWidget*>("PageControl")->setCurrentIndex(4);
    auto* field = w->findChild<QLineEdit*>("EditPASSWORD");
    field->setText("0");  // the first refresh of the tab is not typing
    QElapsedTimer keystroke;
    qint64 worst = 0;
    int k = 0;
    for (auto _ : state) {
        keystroke.start();
        field->setText(QString::number(++k));
        worst = std::max(worst, keystroke.nsecsElapsed());
    }
    state.counters["worst_keystroke_ms"] = static_cast<double>(worst) / 1e6;
    w->station().messages = {};
}
BENCHMARK(BM_PasswordKeystrokeWithAStoredCode)->Unit(benchmark::kMillisecond)->Iterations(40);

}  // namespace
}  // namespace vez::ui
