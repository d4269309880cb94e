#pragma once
// "Анализ": the per-cycle chart, its data selection rows, quantities and options, the
// scale fields and the rows of the stored CLK files.

#include <array>
#include <functional>
#include <memory>

#include "core/station.h"
#include "core/window_layout.h"
#include "recording/chart_schedule.h"
#include "recording/cycle_chart.h"
#include "ui/chart_controls.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QTimer;
class QWidget;

namespace vez::ui {

class ChartPlot;
class ColourSwatch;
class Dialogs;

class CycleChartTab {
public:
    // `refreshTimer` is ChrtCkTmr, started by a cycle change while it is idle and stopped by
    // every rebuild.
    CycleChartTab(QWidget* page, Station& station, Dialogs& dialogs, QTimer* refreshTimer,
                  std::function<void()> afterCommand);
    ~CycleChartTab();

    void applyLayout(const WindowLayout& layout);
    // The display refresh: lists, marks and labels; pending rebuilds and timer starts.
    void refresh();
    // ChrtCkTmr: redraws while the tab shows, otherwise just stops.
    void refreshTick();
    // The tab was shown: every group is read again.
    void shown();
    void rebuild();

    ChartPlot& plot() { return *plot_; }

private:
    void buildOptions(QGroupBox* group);
    void buildStoredRows();
    void reloadAll();  // a quantity or option changed: every group again
    void optionChanged();

    Station& station_;
    Dialogs& dialogs_;
    QTimer* refreshTimer_;
    std::function<void()> afterCommand_;
    QWidget* page_;
    ChartFrame frame_;
    std::unique_ptr<ChartPlot> plot_;
    CycleChartState state_;
    ChartRows rows_;
    std::unique_ptr<ScaleFields> scales_;
    QComboBox* left_ = nullptr;
    QComboBox* right_ = nullptr;
    QComboBox* points_ = nullptr;
    QCheckBox* hide0_ = nullptr;
    QCheckBox* hide1_ = nullptr;
    QCheckBox* minusQE_ = nullptr;
    ChartColours colours_{};
    std::array<QLabel*, kFileSlots> slotNames_{};
    CycleChartSchedule schedule_;
};

}  // namespace vez::ui
