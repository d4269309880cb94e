#pragma once
// The "Настройки" tab: the analyzer connection, the switch, the device's figures and
// memory, the window position option and the version.

#include <array>
#include <functional>
#include <string>

#include "core/byte_channel.h"
#include "core/station.h"
#include "link/connection_control.h"
#include "monitor/monitor_view.h"
#include "monitor/switch_view.h"
#include "service/service_controls.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QWidget;

namespace vez::ui {

// What the analyzer and the switch connection groups both have.
struct ConnectionControls {
    QLineEdit* address = nullptr;
    QPushButton* connect = nullptr;
    QPushButton* disconnect = nullptr;
    QCheckBox* autoConnect = nullptr;
    QLabel* pcAddress = nullptr;

    void show(const std::string& address, bool autoOn, const std::string& pcAddressText);
    void lock(const ConnectionControlsView& view);
};

class SettingsTab {
public:
    SettingsTab(QWidget* page, Station& station, ByteChannel& analyzer, ByteChannel& switchChannel,
                std::function<void()> afterCommand);
    // The display refresh: device figures, the analyzer connection lock, the switch state.
    void refresh(const MonitorView& monitor);
    // The service tick's share: the switch group shows once the service is unlocked, its
    // choices work in manual mode, its connection follows automatic connection.
    void applyService(const ServiceControlsView& view);

private:
    void buildAnalyzerGroup(QWidget* page);
    void buildSwitchGroup(QWidget* page);
    void buildDeviceGroups(QWidget* page);

    Station& station_;
    ByteChannel& analyzer_;
    ByteChannel& switch_;
    std::function<void()> afterCommand_;
    std::string localAddress_;

    ConnectionControls analyzerControls_;
    ConnectionControls switchControls_;
    QGroupBox* switchGroup_;
    QLabel* switchCounter_;
    std::array<QRadioButton*, kChannels + 1> switchChannels_{};
    std::array<QRadioButton*, 4> switchMeter_{};
    std::array<QRadioButton*, 3> switchPolarity_{};
    std::array<QWidget*, kRelayPanels> relayPanels_{};

    QLabel *clock_, *period_, *hours_, *quality_;
    QLabel *records_, *percent_;
    QProgressBar* transfer_;
    QLabel *halfFull_, *overflow_, *bufferOverflow_, *memoryState_;
    QCheckBox* rememberPosition_;
};

}  // namespace vez::ui
