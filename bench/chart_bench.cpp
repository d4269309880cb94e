// The charts with large data: a full rebuild of the raw-data chart from 16 groups of
// 100 000-line views with every point drawn, and of the analysis chart from 16 groups of
// 10 000 cycle lines, each with the series step and the chart's replot on the offscreen
// platform; and how late the 10 ms poll tick gets while the raw-data chart rebuilds.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTabWidget>
#include <QTimer>
#include <qcustomplot.h>

#include "offscreen_application.h"
#include "core/number_text.h"
#include "core/window_layout.h"
#include "program/text_format.h"
#include "recording/chart_sources.h"
#include "recording/cycle_chart.h"
#include "recording/raw_chart.h"
#include "ui/chart_plot.h"
#include "ui/main_window.h"
#include "ui/scripted_dialogs.h"

namespace vez::ui {
namespace {

constexpr int kRawLines = 100000;
constexpr int kCycleLines = 10000;

std::string field(double value, int decimals, int width) {
    return padLeft(fixedText(value, decimals), width);
}

// One cycle of a cell: discharge and charge steps of 25 000 points each, 1 s apart.
const LineList& rawLines() {
    static const LineList lines = [] {
        LineList l = {"Объект: ячейка", "  Cycle  Step   Time,s    U,V    I,mA  ESR,R    Q,mAh    E,mWh"};
        for (int k = 0; k < kRawLines; ++k) {
            const int step = k / 25000;
            const double t = k % 25000;
            const double u = 3.0 + 0.8 * (step % 2 ? t / 25000 : 1 - t / 25000);
            const double i = step % 2 ? 1000 : -1000;
            l.push_back("      1" + field(step + 1, 0, 3) + "DCC" + field(t, 3, 9) +
                        field(u, 4, 7) + field(i, 1, 8) + field(k % 100 ? 0 : 0.021, 4, 7) +
                        field(i * t / 3600, 3, 9) + field(i * u * t / 3600, 3, 9));
        }
        return l;
    }();
    return lines;
}

const LineList& cycleLines() {
    static const LineList lines = [] {
        LineList l;
        for (int c = 0; c < kCycleLines; ++c) {
            l.push_back(padLeft(std::to_string(c), 7) + "  GNRL" + field(7200, 1, 9) +
                        field(3.5, 4, 7) + field(-500, 1, 8) + field(0.02 + c * 1e-6, 4, 7) +
                        field(-2000 + c * 0.01, 3, 9) + field(-7400, 3, 9) + field(0, 4, 8) +
                        field(0.02, 4, 7) + field(0.021, 4, 7) + field(0.5, 3, 8) +
                        field(98.5, 1, 6) + field(95.0, 1, 6));
        }
        return l;
    }();
    return lines;
}

// Sixteen groups, each on its own view: the eight file slots and the eight channels.
void fillRawViews(Station& s) {
    for (int g = 0; g < kChartRows; ++g) {
        const auto gi = static_cast<std::size_t>(g);
        s.rawChart.rows[gi].source = g + 1;
        RawView& v = s.views.raw[static_cast<std::size_t>(chartSourceView(g + 1))];
        v.lines = rawLines();
        v.shownCycle = 1;
    }
    s.rawChart.dataChoice = 0;  // "Все точки"
}

void fillCycleViews(Station& s) {
    for (int g = 0; g < kChartRows; ++g) {
        s.cycleChart.rows[static_cast<std::size_t>(g)].source = g + 1;
        s.views.clk[static_cast<std::size_t>(chartSourceView(g + 1))] = cycleLines();
    }
    s.app.ready = true;
}

// A chart widget at the window's design size, as the tabs hold it.
std::unique_ptr<QWidget> chartHost(const WindowLayout::Chart& c) {
    auto host = std::make_unique<QWidget>();
    host->resize(c.groupWidth, c.groupHeight);
    host->show();
    return host;
}

void BM_RawChartSeriesOnly(benchmark::State& state) {
    Station s;
    fillRawViews(s);
    for (auto _ : state) {
        RawLineCache cold;
        benchmark::DoNotOptimize(rawChartFigure(s, ChartAxis{}, cold).series[0].x.size());
    }
}
BENCHMARK(BM_RawChartSeriesOnly)->Unit(benchmark::kMillisecond);

void BM_RawChartFullRebuild16x100kLines(benchmark::State& state) {
    ensureOffscreenApplication();
    Station s;
    fillRawViews(s);
    const WindowLayout::Chart c = windowLayout(kDesignHeight, kDesignWidth).rawChart;
    auto host = chartHost(c);
    ChartPlot plot(host.get(), "ChartRw", 2 * kChartRows);
    plot.widget()->setGeometry(2, 12, c.chartWidth, c.chartHeight);
    plot.widget()->show();  // laid out at its size, as on the tab
    std::size_t points = 0;
    RawLineCache cache;
    const bool warm = state.range(0) != 0;
    if (warm) rawChartFigure(s, ChartAxis{}, cache);
    for (auto _ : state) {
        if (!warm) cache = RawLineCache{};
        RawChartFigure f = rawChartFigure(s, ChartAxis{}, cache);
        plot.setAxes(f.left, f.right, f.bottom);
        points = 0;
        for (int k = 0; k < kRawChartSeries; ++k) {
            points += f.series[static_cast<std::size_t>(k)].x.size();
            plot.setSeries(k, std::move(f.series[static_cast<std::size_t>(k)]));
        }
        plot.replot();
    }
    state.counters["points"] = static_cast<double>(points);
}
// 0: every line read afresh (a file just opened); 1: the views read at the last rebuild.
BENCHMARK(BM_RawChartFullRebuild16x100kLines)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_CycleChartFullRebuild16x10kCycles(benchmark::State& state) {
    ensureOffscreenApplication();
    Station s;
    fillCycleViews(s);
    const WindowLayout::Chart c = windowLayout(kDesignHeight, kDesignWidth).cycleChart;
    auto host = chartHost(c);
    ChartPlot plot(host.get(), "ChartCk", kChartRows);
    plot.widget()->setGeometry(2, 12, c.chartWidth, c.chartHeight);
    plot.widget()->show();
    CycleChartState chart;
    for (auto _ : state) {
        s.views.cycleChartReload.fill(true);
        const auto f = rebuildCycleChart(s, chart);
        plot.setAxes(f->left, f->right, f->bottom);
        for (int g = 0; g < kChartRows; ++g) {
            plot.setSeries(2 * g, chart.groups[static_cast<std::size_t>(g)].left);
            plot.setSeries(2 * g + 1, chart.groups[static_cast<std::size_t>(g)].right);
        }
        plot.replot();
    }
    state.counters["points"] = 2.0 * kChartRows * kCycleLines;
}
BENCHMARK(BM_CycleChartFullRebuild16x10kCycles)->Unit(benchmark::kMillisecond);

// The window with its timers on the "Графики" tab for 3 s: the display refresh rebuilds
// the chart of 16 x 100 000 lines about once a second. The gaps between two runs of the
// 10 ms poll tick (seen through the hook it calls at its end) show how late it gets,
// including the ticks a rebuild serves between its groups.
void BM_PollTickWorstDelayWhileTheRawChartRebuilds(benchmark::State& state) {
    ensureOffscreenApplication();
    for (auto _ : state) {
        const std::string dir = (std::filesystem::temp_directory_path() / "vez_chart_bench").string();
        std::filesystem::create_directories(dir);
        auto w = std::make_unique<MainWindow>(WindowOptions{dir, true},
                                              std::make_unique<ScriptedDialogs>());
        fillRawViews(w->station());
        w->show();
        w->findChild<QTabWidget*>("PageControl")->setCurrentIndex(1);
        QElapsedTimer clock;
        clock.start();
        qint64 last = 0, worst = 0;
        bool measuring = false;
        auto& hook = w->station().hooks.serviceSwitch;
        hook = [&, next = hook](Station& s) {
            if (next) next(s);
            const qint64 now = clock.nsecsElapsed();
            if (measuring) worst = std::max(worst, now - last);
            last = now;
        };
        // The first rebuild reads every line; the ones measured find them read.
        while (clock.elapsed() < 500) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        measuring = true;
        while (clock.elapsed() < 3500) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        state.counters["worst_poll_gap_ms"] = static_cast<double>(worst) / 1e6;
        w->station().messages = {};
        w.reset();
        std::filesystem::remove_all(dir);
    }
}
BENCHMARK(BM_PollTickWorstDelayWhileTheRawChartRebuilds)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace vez::ui
