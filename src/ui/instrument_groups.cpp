/*
 * Builds three groups of controls on the settings page and ties them to the station. A press
 * changes the station or files a request with it, then calls afterCommand_ so that the display
 * follows. In the other direction, refresh() copies the station's values and one computed view
 * back into the widgets. The station is thus the only holder of state, and it must outlive these
 * groups because the handlers keep references into it.
 */
#include "ui/instrument_groups.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include "core/settings_file.h"
#include "ui/widgets.h"

namespace vez::ui {
namespace {

constexpr int kX = 796;
constexpr int kWidth = 412;
// The port lists run from COM 1 to COM 99.
constexpr int kPorts = 99;

// Object names by range index: five voltage ranges, then six current ranges. The order must match
// meterRangeCaptions() and the range numbers sent on a press, or a button would ask for another
// range than its caption says.
constexpr std::array<const char*, kMeterRanges> kMeterButtons = {
    "ButtonDM3068200mV", "DM30682V",   "DM306820V",   "DM3068200V", "DM30681000V", "DM3068200uA",
    "DM30682mA",         "DM306820mA", "DM3068200mA", "DM30682A",   "DM306810A"};
// In the order of kSupplyCaptions and supplyVoltages(); the three are read with the same index.
constexpr std::array<const char*, kSupplyVoltages> kSupplyButtons = {
    "Button_M8812250mV", "Button_M8812500mV", "Button_M88121V", "Button_M88122V",
    "Button_M88123V",    "Button_M88124V5",   "Button_M88125V"};
constexpr std::array<const char*, kSupplyVoltages> kSupplyCaptions = {"0.25V", "0.5V", "1V", "2V",
                                                                      "3V",    "4.5V", "5V"};

}  // namespace

InstrumentGroups::InstrumentGroups(QWidget* page, Station& station,
                                   std::function<void()> afterCommand)
    : station_(station), afterCommand_(std::move(afterCommand)) {
    choice_ = groupBox(page, "GroupB_CalDevsSlct", " Выбор оборудования для поверки / калибровки ",
                       kX, 4, kWidth, 84);
    // One builder for the three check boxes; the member pointer f tells each handler which option
    // it writes.
    const auto choose = [this](const char* name, const char* text, int y, bool ServiceOptions::*f) {
        QCheckBox* box = checkBox(choice_, name, text, 10, y, kWidth - 20);
        // clicked, unlike toggled, is not emitted when code sets the box, so refresh() cannot
        // write the option back or request a save.
        QObject::connect(box, &QCheckBox::clicked, [this, f](bool on) {
            station_.service.*f = on;
            requestSettingsSave(station_);
            afterCommand_();
        });
        return box;
    };
    useMeter_ =
        choose("CheckB_DM3068", "DM3068 - Образцовый мультиметр", 18, &ServiceOptions::useMeter);
    useSupply_ =
        choose("CheckB_M8812", "M8812 - Программируемый БП", 38, &ServiceOptions::useSupply);
    useSwitch_ = choose("CheckB_DIZE", "RADO ZOV-0E - Управляемый коммутатор", 58,
                        &ServiceOptions::useSwitch);

    meter_ =
        groupBox(page, "GroupB_DM3068", " DM3068 - Образцовый мультиметр ", kX, 92, kWidth, 112);
    label(meter_, "", "Порт ПК:", 10, 22);
    meterPort_ = portList(meter_, "ComboB_DM3068CmNm", station_.service.meterPort);
    meterStatus_ = label(meter_, "Lbl_CmAccssDM3068", "", 150, 22, 60);
    meterReading_ = label(meter_, "LabelMesDM3068", "?", 214, 16, 190, 26);
    QFont big = meterReading_->font();
    big.setPointSize(12);
    big.setBold(true);
    meterReading_->setFont(big);
    meterReading_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    const auto& captions = meterRangeCaptions();
    // For k = 6, the second current range, x is 10 + 66 * (6 - 5) = 76 and y is 80.
    for (int k = 0; k < kMeterRanges; ++k) {
        // Voltage ranges on the first line, current ranges on the second.
        const int x = 10 + 66 * (k < 5 ? k : k - 5);
        QPushButton* b = button(meter_, kMeterButtons[static_cast<std::size_t>(k)],
                                captions[static_cast<std::size_t>(k)], x, k < 5 ? 50 : 80, 62, 23);
        // Ranges are requested counting from 1, so the first button asks for range 1. k is
        // captured by value because the loop variable is gone by the time of the press.
        QObject::connect(b, &QPushButton::clicked, [this, k] {
            requestMeterRange(station_, k + 1);
            afterCommand_();
        });
        meterButtons_[static_cast<std::size_t>(k)] = b;
    }

    supply_ = groupBox(page, "GroupB_M8812", " M8812 - Программируемый БП ", kX, 208, kWidth, 82);
    label(supply_, "", "Порт ПК:", 10, 22);
    supplyPort_ = portList(supply_, "ComboB_M8812CmNm", station_.service.supplyPort);
    supplyStatus_ = label(supply_, "Lbl_CmAccssM8812", "", 150, 22, 60);
    const auto& volts = supplyVoltages();
    // One round more than there are voltages: the last makes the off button, for which
    // supplyButtons_ has an extra element. The name, caption and voltage tables have no such
    // entry, so each read of them is guarded by off.
    for (int k = 0; k <= kSupplyVoltages; ++k) {
        const bool off = k == kSupplyVoltages;
        const auto ki = static_cast<std::size_t>(k);
        QPushButton* b = button(supply_, off ? "Button_M8812Off" : kSupplyButtons[ki],
                                off ? "Откл." : kSupplyCaptions[ki], 10 + 49 * k, 50, 46, 23);
        // The voltage is copied into the handler when the button is made; the off button carries
        // an unused 0.0.
        QObject::connect(b, &QPushButton::clicked, [this, off, v = off ? 0.0 : volts[ki]] {
            if (off) {
                requestSupplyOff(station_);
            } else {
                requestSupplyVoltage(station_, v);
            }
            afterCommand_();
        });
        supplyButtons_[ki] = b;
    }
}

// The port is kept as the list index, counted from 0: choosing COM 5 stores 4. The handler keeps a
// reference to port, so the caller must pass a field that lives as long as the list, as the
// station's are.
QComboBox* InstrumentGroups::portList(QGroupBox* group, const char* name, int& port) {
    QComboBox* c = comboBox(group, name, 66, 20, 76);
    for (int n = 1; n <= kPorts; ++n) c->addItem(QString("COM %1").arg(n));
    QObject::connect(c, &QComboBox::activated, [this, &port](int index) {
        port = index;
        requestSettingsSave(station_);
        afterCommand_();
    });
    return c;
}

// All widgets are set from a single view, so visibility, texts and enabled states agree with each
// other within one refresh.
void InstrumentGroups::refresh() {
    const InstrumentsView v = instrumentsView(station_);
    for (QGroupBox* g : {choice_, meter_, supply_}) g->setVisible(v.visible);
    setChecked(useMeter_, station_.service.useMeter);
    setChecked(useSupply_, station_.service.useSupply);
    setChecked(useSwitch_, station_.service.useSwitch);
    setIndex(meterPort_, station_.service.meterPort);
    setIndex(supplyPort_, station_.service.supplyPort);
    setText(meterStatus_, v.meterStatus);
    setText(meterReading_, v.meterReading);
    setText(supplyStatus_, v.supplyStatus);
    for (QPushButton* b : meterButtons_) b->setEnabled(v.meterButtons);
    // The port list is locked and released together with the buttons of its instrument.
    meterPort_->setEnabled(v.meterButtons);
    for (QPushButton* b : supplyButtons_) b->setEnabled(v.supplyButtons);
    supplyPort_->setEnabled(v.supplyButtons);
    for (QCheckBox* b : {useMeter_, useSupply_, useSwitch_}) b->setEnabled(v.choices);
}

}  // namespace vez::ui
