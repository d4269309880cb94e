/*
 * Builds a panel of live figures for each channel and keeps it in step with the monitor view. The
 * constructor lays out the widgets with "?" as their text and shows only the first panel; show()
 * then copies each channel's view into its labels and decides which panels are visible. A click on
 * a stop button goes the other way: it stops that channel's test in the station and then runs the
 * owner's callback.
 */
#include "ui/channel_panels.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include "recording/result_headers.h"
#include "recording/test_commands.h"
#include "ui/widgets.h"

namespace vez::ui {
namespace {

constexpr int kPanelWidth = 150;
// The panel width plus a gap of 4 pixels.
constexpr int kPanelPitch = 154;
constexpr int kPanelHeight = 151;
constexpr int kLine = 15;
constexpr int kValueX = 66;


}  // namespace

ChannelPanels::ChannelPanels(QWidget* window, Station& station, std::function<void()> afterCommand)
    : station_(station), afterCommand_(std::move(afterCommand)) {
    for (int c = 0; c < kChannels; ++c) {
        // The index c from 0 addresses the station and the arrays; n from 1 goes into widget names
        // and captions.
        const int n = c + 1;
        Panel& p = panels_[static_cast<std::size_t>(c)];
        // Channel 8 starts at 2 + 154 * 7 = 1080. The top of 661 holds until setTop() moves the
        // row.
        p.group = groupBox(window, numberedName("GroupBxCtrlCh", n).constData(),
                           " Канал №" + std::to_string(n) + " ", 2 + kPanelPitch * c, 661,
                           kPanelWidth, kPanelHeight);
        QGroupBox* g = p.group;
        const int w = kPanelWidth - kValueX - 4;
        p.scheme = label(g, numberedName("LabelSchCh", n).constData(), "?", 6, 15, kPanelWidth - 12);
        p.mode = label(g, numberedName("LblMdCh", n).constData(), "?", 6, 15 + kLine, kPanelWidth - 12);
        QFont bold = p.mode->font();
        bold.setBold(true);
        p.mode->setFont(bold);
        // A figure of the channel with its caption in front, on line `line` of the panel.
        auto figure = [&](int line, const char* name, std::string_view caption) {
            const int y = 15 + line * kLine;
            const QByteArray valueName = numberedName("LabelCh", n, 1, name);
            label(g, (valueName + "Caption").constData(), caption, 6, y);
            return label(g, valueName.constData(), "?", kValueX, y, w);
        };
        p.cycle = figure(2, "ClkNm", "Цикл:");
        p.step = figure(3, "StpNm", "Шаг:");
        p.voltage = figure(4, "U", "U:");
        // Made without figure(), which does not return its caption label: this caption changes
        // with the view, so show() needs a pointer to it.
        p.rangeLabel = label(g, numberedName("LabelIRngCh", n).constData(), "I:", 6, 15 + 5 * kLine,
                             kValueX - 6);
        p.current = label(g, numberedName("LabelCh", n, 1, "I").constData(), "?", kValueX,
                          15 + 5 * kLine, w);
        p.esr = figure(6, "ESR", "ESR:");
        // Top 15 + 105 + 3 = 123 and height 23 end at 146, inside the panel's 151.
        p.stop = button(g, numberedName("B_Ch", n, 1, "Stop").constData(), "Стоп", 6, 15 + 7 * kLine + 3,
                        kPanelWidth - 12, 23);
        p.stop->setEnabled(false);
        // The handler holds `this`, so the ChannelPanels object must stay at its address for as
        // long as the buttons can be clicked.
        QObject::connect(p.stop, &QPushButton::clicked, [this, c] {
            stopTest(station_, c, currentDateTimeText());
            afterCommand_();
        });
        g->setVisible(c == 0);
    }
}

void ChannelPanels::setTop(int top) {
    for (Panel& p : panels_) p.group->move(p.group->x(), top);
}

// Panel and view entry share the channel index. Hidden panels are filled too, so their figures are
// current when they appear.
void ChannelPanels::show(const MonitorView& view) {
    for (std::size_t c = 0; c < panels_.size(); ++c) {
        const Panel& p = panels_[c];
        const ChannelPanelView& v = view.panels[c];
        p.group->setVisible(v.visible);
        setText(p.scheme, v.scheme);
        setText(p.mode, v.mode.text);
        setColour(p.mode, v.mode.colour);
        setText(p.cycle, v.cycle);
        setText(p.step, v.step);
        setText(p.voltage, v.voltage);
        setText(p.rangeLabel, v.rangeLabel);
        setText(p.current, v.current);
        setText(p.esr, v.esr);
        p.stop->setEnabled(v.stopEnabled);
    }
}

}  // namespace vez::ui
