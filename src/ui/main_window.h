#pragma once
// TMF, the workstation's main window: the page control with its five tabs, the eight
// channel panels, the timers that drive the libraries' ticks, start-up and close.

#include <QElapsedTimer>
#include <QWidget>
#include <memory>
#include <string>

#include "control/remote_control.h"
#include "core/access_code_check.h"
#include "core/station.h"
#include "link/frame_scan.h"
#include "monitor/monitor_view.h"
#include "platform/qt_serial_channel.h"
#include "platform/qt_tcp_channel.h"

class QTabWidget;
class QTimer;

namespace vez::ui {

class ChannelPanels;
class CycleChartTab;
class Dialogs;
class InstrumentGroups;
class ProgramTab;
class RawChartTab;
class RemoteControlBox;
class ResultsTab;
class SettingsTab;
class ServiceGroups;

struct WindowOptions {
    std::string settingsDir = ".";
    // Off in widget tests, which call the timer handlers themselves.
    bool startTimers = true;
    // Where the password field is compared with the access code.
    AccessCodeCheck::Runner accessCodeRunner = AccessCodeCheck::ownThread();
};

class MainWindow : public QWidget {
public:
    MainWindow(const WindowOptions& options, std::unique_ptr<Dialogs> dialogs);
    ~MainWindow() override;

    Station& station() { return station_; }

    // The timer handlers, each calling the tick that owns its work.
    void Timer_100HzTimer();
    void TimerRdrTimer();
    void ChrtRwTmrTimer();
    void ChrtCkTmrTimer();
    void ZEVTstTmrTimer();
    void ZEVCnctTmrTimer();
    void DIZETstTmrTimer();
    void DIZECnctTmrTimer();
    void TmrSvSttngsTimer();
    void TimerClVrfTimer();
    void TimerSvTimer();
    void RSTmrTimer();

    // Shows the queued messages, oldest first, each in a modal box.
    void showPendingMessages();

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QTimer* timer(const char* name, int intervalMs, bool enabled, void (MainWindow::*handler)());
    void buildTimers(bool start);
    void tabShown(int index);
    void applyLayout();
    // The service controls, the switch group and the instruments as the service allows them.
    void refreshService();
    void syncReconnectTimers();
    void messagesLater();

    Station station_;
    control::RemoteControl remote_;
    QtTcpChannel analyzer_;
    QtTcpChannel switch_;
    QtSerialChannel meterPort_;
    QtSerialChannel supplyPort_;
    FrameScanner scanner_;
    std::unique_ptr<Dialogs> dialogs_;
    MonitorView monitor_;
    bool firstActivation_ = true;
    bool showingMessages_ = false;
    bool timersRunning_ = true;  // off in widget tests, which drive the handlers
    QElapsedTimer sincePoll_;

    QTabWidget* pages_;
    std::unique_ptr<ProgramTab> programTab_;
    std::unique_ptr<RawChartTab> rawChartTab_;
    std::unique_ptr<CycleChartTab> cycleChartTab_;
    std::unique_ptr<ResultsTab> resultsTab_;
    std::unique_ptr<SettingsTab> settingsTab_;
    std::unique_ptr<InstrumentGroups> instruments_;
    std::unique_ptr<ServiceGroups> service_;
    std::unique_ptr<RemoteControlBox> remoteBox_;
    std::unique_ptr<ChannelPanels> panels_;
    QTimer* analyzerReconnect_ = nullptr;  // follow the station's reconnection requests
    QTimer* switchReconnect_ = nullptr;
    QTimer* cycleChartTimer_ = nullptr;
};

}  // namespace vez::ui
