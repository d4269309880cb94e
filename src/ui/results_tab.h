#pragma once
// The "Результаты" tab: 32 RAW and 16 CLK views, of which the chosen one of each
// shows, and the 32 view choices.

#include <array>
#include <functional>
#include <memory>

#include "core/station.h"
#include "core/window_layout.h"

class QRadioButton;
class QWidget;

namespace vez::ui {

class LineListView;
class ViewHeading;

class ResultsTab {
public:
    ResultsTab(QWidget* page, Station& station, std::function<void()> afterCommand);
    ~ResultsTab();
    void refresh();
    void applyLayout(const WindowLayout& layout);

private:
    Station& station_;
    std::function<void()> afterCommand_;
    std::array<LineListView*, kRawViews> raw_{};
    std::array<LineListView*, kClkViews> clk_{};
    std::array<QRadioButton*, kRawViews> choices_{};
    std::unique_ptr<ViewHeading> rawHeading_, clkHeading_;
    QWidget* page_;
};

}  // namespace vez::ui
