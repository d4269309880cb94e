#pragma once
// The serial instruments on "Настройки": the choice of instruments, the DM3068 meter
// with its port, status, reading and range buttons, and the M8812 supply with its port,
// status and voltage buttons. They appear once the service is unlocked.

#include <array>
#include <functional>

#include "core/station.h"
#include "service/instruments.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QWidget;

namespace vez::ui {

class InstrumentGroups {
public:
    InstrumentGroups(QWidget* page, Station& station, std::function<void()> afterCommand);
    // After every serial tick and display refresh.
    void refresh();

private:
    QComboBox* portList(QGroupBox* group, const char* name, int& port);

    Station& station_;
    std::function<void()> afterCommand_;
    QGroupBox *choice_, *meter_, *supply_;
    QCheckBox *useMeter_, *useSupply_, *useSwitch_;
    QComboBox *meterPort_, *supplyPort_;
    QLabel *meterStatus_, *meterReading_, *supplyStatus_;
    std::array<QPushButton*, kMeterRanges> meterButtons_{};
    std::array<QPushButton*, kSupplyVoltages + 1> supplyButtons_{};
};

}  // namespace vez::ui
