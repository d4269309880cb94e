#pragma once
// "Графики": the raw-data chart, its data selection rows and options, the scale fields
// and the rows of the stored RAW files with their cycle steps.

#include <array>
#include <functional>
#include <memory>

#include "core/station.h"
#include "core/window_layout.h"
#include "recording/chart_axes.h"
#include "recording/chart_schedule.h"
#include "recording/raw_line_cache.h"
#include "ui/chart_controls.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QTimer;
class QWidget;

namespace vez::ui {

class ChartPlot;
class ColourSwatch;
class Dialogs;

class RawChartTab {
public:
    // `servePoll` runs between the groups of a rebuild and the series handed to the chart,
    // so that the poll tick stays on time while many lines are read and drawn.
    RawChartTab(QWidget* page, Station& station, Dialogs& dialogs,
                std::function<void()> afterCommand, std::function<void()> servePoll);
    ~RawChartTab();

    void applyLayout(const WindowLayout& layout);
    // The display refresh: source lists, scale marks, row labels, and the rebuild that
    // is due while the tab shows. The source lists are fitted to the model before.
    void refresh();
    // ChrtRwTmr: counts the rebuild hold-off down.
    void holdOffTick();
    void rebuild();

    ChartPlot& plot() { return *plot_; }

private:
    void buildOptions(QGroupBox* group);
    void buildStoredRows();
    void changed();  // any control of the tab: saved later, drawn now

    Station& station_;
    Dialogs& dialogs_;
    std::function<void()> afterCommand_;
    QWidget* page_;
    ChartFrame frame_;
    std::unique_ptr<ChartPlot> plot_;
    ChartRows rows_;
    std::unique_ptr<ScaleFields> scales_;
    QComboBox* pair_ = nullptr;
    QComboBox* cycles_ = nullptr;
    QComboBox* points_ = nullptr;
    ChartColours colours_{};
    std::array<QLabel*, kFileSlots> slotCycles_{};
    std::array<QLabel*, kFileSlots> slotNames_{};
    RawLineCache cache_;
    std::function<void()> betweenGroups_;
    ChartAxis bottom_;    // what the time axis keeps past its ladder
    RawChartSchedule schedule_;
};

}  // namespace vez::ui
