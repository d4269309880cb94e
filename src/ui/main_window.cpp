/*
 * Owns the station, the tabs and the timers, and passes control between them. Each timer handler
 * hands its work to a tick function or a tab, and what changes in the station is shown by
 * TimerRdrTimer(), which also follows every command given through the tabs. Messages gather in the
 * station's queue and are shown later from the event loop, one box at a time. Everything runs in
 * the window's thread, so handlers interleave only where something processes events, such as an
 * open dialog or a long chart rebuild that serves the poll.
 */
#include "ui/main_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QScreen>
#include <QTabWidget>
#include <QTimer>

#include "core/settings_file.h"
#include "core/window_layout.h"
#include "link/poll_loop.h"
#include "link/switch_link.h"
#include "recording/chart_sources.h"
#include "recording/live_state_file.h"
#include "recording/result_files.h"
#include "recording/workstation.h"
#include "service/instruments.h"
#include "service/service_controls.h"
#include "service/service_run.h"
#include "ui/channel_panels.h"
#include "ui/cycle_chart_tab.h"
#include "ui/dialogs.h"
#include "ui/instrument_groups.h"
#include "ui/program_tab.h"
#include "ui/raw_chart_tab.h"
#include "ui/remote_control_box.h"
#include "ui/results_tab.h"
#include "ui/service_groups.h"
#include "ui/settings_tab.h"
#include "ui/widgets.h"

namespace vez::ui {
namespace {

constexpr const char* kInitialCaption = "АНАЛИЗАТОР ХИМИЧЕСКИХ ИСТОЧНИКОВ ТОКА";

QWidget* page(QTabWidget* pages, const char* name, std::string_view title) {
    auto* w = new QWidget;
    w->setObjectName(name);
    pages->addTab(w, qs(title));
    return w;
}

}  // namespace

MainWindow::MainWindow(const WindowOptions& options, std::unique_ptr<Dialogs> dialogs)
    : dialogs_(std::move(dialogs)) {
    setObjectName("TMF");
    setWindowTitle(qs(kInitialCaption));
    setMinimumSize(kDesignWidth, kDesignHeight);
    resize(kDesignWidth, kDesignHeight);

    pages_ = new QTabWidget(this);
    pages_->setObjectName("PageControl");
    pages_->setGeometry(0, 0, kDesignWidth - 17, kDesignHeight - 148);
    // Before the tabs, because the analysis tab is handed cycleChartTimer_.
    buildTimers(options.startTimers);
    // After every command the display shows its effect and its messages.
    auto after = [this] { TimerRdrTimer(); };
    programTab_ = std::make_unique<ProgramTab>(page(pages_, "TabSheetPrg", "Задачи"), station_,
                                               *dialogs_, after);
    // A long chart rebuild serves the poll tick when it falls due.
    auto servePoll = [this] {
        // 10 ms is the interval of the poll timer, which cannot fire while a rebuild holds the
        // event loop. Timer_100HzTimer() restarts sincePoll_, so repeated calls poll no faster
        // than that.
        if (timersRunning_ && sincePoll_.elapsed() >= 10) Timer_100HzTimer();
    };
    rawChartTab_ = std::make_unique<RawChartTab>(page(pages_, "TabSheetRw", "Графики"), station_,
                                                 *dialogs_, after, servePoll);
    resultsTab_ =
        std::make_unique<ResultsTab>(page(pages_, "TabSheetRslt", "Результаты"), station_, after);
    cycleChartTab_ = std::make_unique<CycleChartTab>(page(pages_, "TabSheetCk", "Анализ"), station_,
                                                     *dialogs_, cycleChartTimer_, after);
    QWidget* settingsPage = page(pages_, "TabSheetSettings", "Настройки");
    settingsTab_ = std::make_unique<SettingsTab>(settingsPage, station_, analyzer_, switch_, after);
    instruments_ = std::make_unique<InstrumentGroups>(settingsPage, station_, after);
    service_ = std::make_unique<ServiceGroups>(settingsPage, station_, *dialogs_, after,
                                               options.accessCodeRunner);
    panels_ = std::make_unique<ChannelPanels>(this, station_, after);

    installSwitch(station_, switch_);
    installServiceRun(station_);
    startWorkstation(station_, options.settingsDir);
    remoteBox_ = std::make_unique<RemoteControlBox>(settingsPage, station_, remote_);
    resize(station_.window.width, station_.window.height);  // never below the minimum size
    // A stored index outside the tabs is brought to the nearest one: -1 opens the first tab, and
    // too large a number the last.
    pages_->setCurrentIndex(std::clamp(station_.window.activeTab, 0, kTabCount - 1));
    // Connected only after the stored tab has been selected, so that restoring it does not run
    // tabShown() on a window still being built.
    QObject::connect(pages_, &QTabWidget::currentChanged, [this](int index) { tabShown(index); });
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        // A first position only; the first activation moves the window to the saved one.
        move(screen->availableGeometry().center() - rect().center());
    }

    // Qt holds back the resize event of a window not yet shown, so the layout is applied by hand.
    applyLayout();
    TimerRdrTimer();
    station_.editor.showScheme = true;
    programTab_->setProgramGroupsVisible(true);
    messagesLater();
}

// Defined here, where the tab classes are complete types, as unique_ptr needs in order to delete
// them.
MainWindow::~MainWindow() = default;

// The window is the parent and deletes the timer. The object name lets the timer be found from
// outside, and a null handler leaves it unconnected.
QTimer* MainWindow::timer(const char* name, int intervalMs, bool enabled,
                          void (MainWindow::*handler)()) {
    auto* t = new QTimer(this);
    t->setObjectName(name);
    t->setInterval(intervalMs);
    if (handler) QObject::connect(t, &QTimer::timeout, this, handler);
    if (enabled) t->start();
    return t;
}

void MainWindow::buildTimers(bool start) {
    // With start false no timer runs, and syncReconnectTimers() leaves the reconnection timers
    // alone too; the handlers then run only when called directly.
    timersRunning_ = start;
    timer("Timer_100Hz", 10, start, &MainWindow::Timer_100HzTimer)->setTimerType(Qt::PreciseTimer);
    timer("TimerRdr", 200, start, &MainWindow::TimerRdrTimer);
    timer("ZEVTstTmr", 100, start, &MainWindow::ZEVTstTmrTimer);
    analyzerReconnect_ = timer("ZEVCnctTmr", 1000, false, &MainWindow::ZEVCnctTmrTimer);
    timer("ChrtRwTmr", 100, start, &MainWindow::ChrtRwTmrTimer);
    // Created stopped: the analysis tab receives this timer and decides when it runs.
    cycleChartTimer_ = timer("ChrtCkTmr", 1000, false, &MainWindow::ChrtCkTmrTimer);
    timer("RSTmr", 750, start, &MainWindow::RSTmrTimer);
    timer("TmrSvSttngs", 1000, start, &MainWindow::TmrSvSttngsTimer);
    timer("DIZETstTmr", 100, start, &MainWindow::DIZETstTmrTimer);
    switchReconnect_ = timer("DIZECnctTmr", 1000, false, &MainWindow::DIZECnctTmrTimer);
    timer("TimerClVrf", 1000, start, &MainWindow::TimerClVrfTimer);
    timer("TimerSv", 60000, start, &MainWindow::TimerSvTimer);
}

void MainWindow::Timer_100HzTimer() {
    // Restarted before the poll, so the time is measured from start to start and does not grow by
    // the poll's own length.
    sincePoll_.start();
    pollTick(station_, analyzer_, scanner_);
    syncReconnectTimers();
    messagesLater();
}

void MainWindow::TimerRdrTimer() {
    if (!station_.app.ready) return;
    // The previous view goes in and is replaced by the result, so monitor_ must be kept from one
    // refresh to the next.
    monitor_ = monitorView(station_, monitor_);
    setWindowTitle(qs(monitor_.caption));
    panels_->show(monitor_);
    programTab_->refresh();
    // Must come before the refresh of both chart tabs, or they would show the source lists of the
    // previous refresh.
    fitChartSources(station_);  // both charts' source lists follow the model
    rawChartTab_->refresh();
    resultsTab_->refresh();
    cycleChartTab_->refresh();
    settingsTab_->refresh(monitor_);
    refreshService();
    messagesLater();
}

void MainWindow::refreshService() {
    // Collected before the view is computed, so that whatever it changes in the station shows in
    // this same refresh.
    service_->collectPassword();
    const ServiceControlsView view = serviceControlsView(station_);
    settingsTab_->applyService(view);
    instruments_->refresh();
    service_->refresh(view);
}

void MainWindow::ChrtRwTmrTimer() { rawChartTab_->holdOffTick(); }

void MainWindow::ChrtCkTmrTimer() { cycleChartTab_->refreshTick(); }

// A chart is drawn afresh whenever its tab is shown.
void MainWindow::tabShown(int index) {
    station_.window.activeTab = index;
    // Pages are recognised by object name, so these two lines do not depend on the order of the
    // tabs.
    if (pages_->widget(index)->objectName() == "TabSheetRw") rawChartTab_->rebuild();
    if (pages_->widget(index)->objectName() == "TabSheetCk") cycleChartTab_->shown();
    TimerRdrTimer();
}

void MainWindow::RSTmrTimer() {
    serialTick(station_, meterPort_, supplyPort_);
    instruments_->refresh();
}

void MainWindow::ZEVTstTmrTimer() {
    linkTestTick(station_, analyzer_);
    syncReconnectTimers();
}

void MainWindow::ZEVCnctTmrTimer() {
    reconnectTick(station_, analyzer_);
    syncReconnectTimers();
    messagesLater();
}

void MainWindow::DIZETstTmrTimer() {
    switchTestTick(station_);
    syncReconnectTimers();
}

void MainWindow::DIZECnctTmrTimer() {
    switchReconnectTick(station_, switch_);
    syncReconnectTimers();
    messagesLater();
}

void MainWindow::TmrSvSttngsTimer() {
    settingsSaveTick(station_);
    // The lab's requests, by the operator's rules; a start shows in the messages. Not while a
    // dialog is open: what it returns (a file chosen, a program loaded) goes to the channel
    // selected when it closes, which a start would have changed.
    if (!QApplication::activeModalWidget()) control::remoteControlTick(station_, remote_);
    liveStateTick(station_);
    messagesLater();
}

void MainWindow::TimerClVrfTimer() {
    serviceTick(station_);
    refreshService();
    messagesLater();
}

void MainWindow::TimerSvTimer() {
    periodicFlushTick(station_);
    messagesLater();
}

// The link tests enable the reconnection timers through the station; the timers follow.
void MainWindow::syncReconnectTimers() {
    const auto follow = [this](QTimer* t, bool enabled) {
        // Acts only on a change. start() on a running timer begins its interval anew, and as the
        // poll calls this about every 10 ms, a 1000 ms timer restarted each time would never fire.
        if (!timersRunning_ || t->isActive() == enabled) return;
        if (enabled) {
            t->start();
        } else {
            t->stop();
        }
    };
    follow(analyzerReconnect_, station_.analyzer.reconnectTimerEnabled);
    follow(switchReconnect_, station_.switchConnection.reconnectTimerEnabled);
}

void MainWindow::messagesLater() {
    if (station_.messages.empty() || showingMessages_) return;
    // Deferred so that the box opens after the current handler has returned, not in the middle of
    // a tick. Several calls may be pending at once: the first shows everything, and the others
    // find the queue empty or the flag set.
    QTimer::singleShot(0, this, [this] { showPendingMessages(); });
}

void MainWindow::showPendingMessages() {
    if (showingMessages_) return;
    // An open box runs its own event loop in which the timers go on ticking and may add messages.
    // The flag keeps them from opening a second box on top, and the loop below picks up what they
    // added.
    showingMessages_ = true;
    while (!station_.messages.empty()) dialogs_->showMessage(this, station_.messages.take());
    showingMessages_ = false;
}

void MainWindow::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // The views of the active tab fill as the window appears, not one refresh later.
    TimerRdrTimer();
}

bool MainWindow::event(QEvent* e) {
    // Only the first activation moves the window; later ones leave it where the user has put it.
    if (e->type() == QEvent::WindowActivate && firstActivation_) {
        firstActivation_ = false;
        move(station_.window.savedLeft, station_.window.savedTop);
    }
    return QWidget::event(e);
}

void MainWindow::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    applyLayout();
}

void MainWindow::applyLayout() {
    // panels_ is created after the four tabs laid out below, so once it is set they exist as well.
    if (!panels_) return;  // still being built
    // The current size is recorded on every layout, so the station holds the latest one when it
    // closes.
    station_.window.height = height();
    station_.window.width = width();
    const WindowLayout l = windowLayout(height(), width());
    panels_->setTop(l.panelTop);
    pages_->resize(l.pageWidth, l.pageHeight);
    programTab_->applyLayout(l);
    rawChartTab_->applyLayout(l);
    resultsTab_->applyLayout(l);
    cycleChartTab_->applyLayout(l);
}

void MainWindow::closeEvent(QCloseEvent* e) {
    // Stored before closeWorkstation(), so that the station already holds the final position when
    // it is closed.
    if (station_.window.rememberPosition) {
        station_.window.savedTop = y();
        station_.window.savedLeft = x();
    }
    closeWorkstation(station_);
    // Called directly, not through messagesLater(): the event loop may end with this window, and
    // messages left by the closing would then not be shown. If a box is already open, this returns
    // at once.
    showPendingMessages();
    e->accept();
}

}  // namespace vez::ui
