#pragma once
// The eight channel panels below the page control: live figures and "Стоп".

#include <array>
#include <functional>

#include "core/station.h"
#include "monitor/monitor_view.h"

class QGroupBox;
class QLabel;
class QPushButton;
class QWidget;

namespace vez::ui {

class ChannelPanels {
public:
    ChannelPanels(QWidget* window, Station& station, std::function<void()> afterCommand);
    void show(const MonitorView& view);
    void setTop(int top);

private:
    struct Panel {
        QGroupBox* group;
        QLabel *scheme, *mode, *cycle, *step, *voltage, *rangeLabel, *current, *esr;
        QPushButton* stop;
    };
    Station& station_;
    std::function<void()> afterCommand_;
    std::array<Panel, kChannels> panels_{};
};

}  // namespace vez::ui
