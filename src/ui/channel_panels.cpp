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
constexpr int kPanelPitch = 154;
constexpr int kPanelHeight = 151;
constexpr int kLine = 15;
constexpr int kValueX = 66;

QByteArray name(const char* before, int n, const char* after = "") {
    return QByteArray(before) + QByteArray::number(n) + after;
}

}  // namespace

ChannelPanels::ChannelPanels(QWidget* window, Station& station, std::function<void()> afterCommand)
    : station_(station), afterCommand_(std::move(afterCommand)) {
    for (int c = 0; c < kChannels; ++c) {
        const int n = c + 1;
        Panel& p = panels_[static_cast<std::size_t>(c)];
        p.group = groupBox(window, name("GroupBxCtrlCh", n).constData(),
                           " Канал №" + std::to_string(n) + " ", 2 + kPanelPitch * c, 661,
                           kPanelWidth, kPanelHeight);
        QGroupBox* g = p.group;
        const int w = kPanelWidth - kValueX - 4;
        p.scheme = label(g, name("LabelSchCh", n).constData(), "?", 6, 15, kPanelWidth - 12);
        p.mode = label(g, name("LblMdCh", n).constData(), "?", 6, 15 + kLine, kPanelWidth - 12);
        QFont bold = p.mode->font();
        bold.setBold(true);
        p.mode->setFont(bold);
        label(g, name("LabelCh", n, "ClkCaption").constData(), "Цикл:", 6, 15 + 2 * kLine);
        p.cycle = label(g, name("LabelCh", n, "ClkNm").constData(), "?", kValueX, 15 + 2 * kLine, w);
        label(g, name("LabelCh", n, "StpCaption").constData(), "Шаг:", 6, 15 + 3 * kLine);
        p.step = label(g, name("LabelCh", n, "StpNm").constData(), "?", kValueX, 15 + 3 * kLine, w);
        label(g, name("LabelCh", n, "UCaption").constData(), "U:", 6, 15 + 4 * kLine);
        p.voltage = label(g, name("LabelCh", n, "U").constData(), "?", kValueX, 15 + 4 * kLine, w);
        p.rangeLabel = label(g, name("LabelIRngCh", n).constData(), "I:", 6, 15 + 5 * kLine,
                             kValueX - 6);
        p.current = label(g, name("LabelCh", n, "I").constData(), "?", kValueX, 15 + 5 * kLine, w);
        label(g, name("LabelCh", n, "ESRCaption").constData(), "ESR:", 6, 15 + 6 * kLine);
        p.esr = label(g, name("LabelCh", n, "ESR").constData(), "?", kValueX, 15 + 6 * kLine, w);
        p.stop = button(g, name("B_Ch", n, "Stop").constData(), "Стоп", 6, 15 + 7 * kLine + 3,
                        kPanelWidth - 12, 23);
        p.stop->setEnabled(false);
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
