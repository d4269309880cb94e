#include "ui/settings_tab.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>

#include "link/poll_loop.h"
#include "link/switch_link.h"
#include "platform/local_address.h"
#include "ui/widgets.h"

namespace vez::ui {
namespace {

constexpr const char* kVersion = "v7.2.103";

QWidget* indicator(QWidget* parent, const char* name, int x, int y) {
    auto* f = new QFrame(parent);
    f->setObjectName(name);
    f->setGeometry(x, y + 3, 13, 13);
    f->setFrameShape(QFrame::Panel);
    f->setFrameShadow(QFrame::Sunken);
    return f;
}

void lock(const ConnectionControlsView& v, QWidget* connect, QWidget* disconnect,
          QWidget* address) {
    connect->setEnabled(v.connectEnabled);
    disconnect->setEnabled(v.disconnectEnabled);
    address->setEnabled(v.addressEnabled);
}

// A figure with its caption in front.
QLabel* figure(QWidget* group, const char* name, std::string_view caption, int y, int valueX) {
    QLabel* c = label(group, (QByteArray(name) + "Caption").constData(), caption, 8, y);
    const int x = std::max(valueX, c->x() + c->width() + 6);
    return label(group, name, "?", x, y, group->width() - x - 6);
}

}  // namespace

SettingsTab::SettingsTab(QWidget* page, Station& station, ByteChannel& analyzer,
                         ByteChannel& switchChannel, std::function<void()> afterCommand)
    : station_(station),
      analyzer_(analyzer),
      switch_(switchChannel),
      afterCommand_(std::move(afterCommand)),
      localAddress_(localHostAddress()) {
    buildAnalyzerGroup(page);
    buildSwitchGroup(page);
    buildDeviceGroups(page);
    rememberPosition_ = checkBox(page, "CheckBoxSvMFPstn", "Запомнить положение на экране", 8, 560,
                                 260);
    QObject::connect(rememberPosition_, &QCheckBox::toggled,
                     [this](bool on) { station_.window.rememberPosition = on; });
    QLabel* version = label(page, "LabelVersion", kVersion, 1150, 600);
    version->setAlignment(Qt::AlignRight);
}

void SettingsTab::buildAnalyzerGroup(QWidget* page) {
    QGroupBox* g = groupBox(page, "GroupBoxTCP", " TCP ", 8, 4, 300, 138);
    analyzerAddress_ = lineEdit(g, "Edit_ZEV_IP", 120, 18, 120, 64);
    label(g, "Label_ZEV_IP", "IP Анализатора:", 8, 21)->setBuddy(analyzerAddress_);
    QObject::connect(analyzerAddress_, &QLineEdit::textChanged,
                     [this](const QString& t) { station_.analyzer.address = utf8(t); });
    analyzerConnect_ = button(g, "BZRVConnect", "Подключиться", 8, 48, 130);
    analyzerDisconnect_ = button(g, "BZRVDisconnect", "Разъединить", 148, 48, 130);
    QObject::connect(analyzerConnect_, &QPushButton::clicked, [this] {
        connectAnalyzer(station_, analyzer_);
        afterCommand_();
    });
    QObject::connect(analyzerDisconnect_, &QPushButton::clicked, [this] {
        disconnectAnalyzer(station_, analyzer_);
        afterCommand_();
    });
    analyzerAuto_ = checkBox(g, "CheckBoxZEVAutoConnect", "Подключаться автоматически", 8, 82, 260);
    QObject::connect(analyzerAuto_, &QCheckBox::toggled, [this](bool on) {
        setAnalyzerAutoConnect(station_, on);
        afterCommand_();
    });
    analyzerPcAddress_ = label(g, "LabelZEV_PC_IP", "", 8, 110, 280);
}

void SettingsTab::buildSwitchGroup(QWidget* page) {
    QGroupBox* g = groupBox(page, "GroupBoxDIZE", " Коммутатор ZID-IZUV ", 316, 4, 470, 270);
    switchAddress_ = lineEdit(g, "Edit_DIZE_IP", 40, 18, 120, 64);
    label(g, "Label_DIZE_IP", "IP:", 8, 21)->setBuddy(switchAddress_);
    QObject::connect(switchAddress_, &QLineEdit::textChanged,
                     [this](const QString& t) { station_.switchConnection.address = utf8(t); });
    switchConnect_ = button(g, "BKMTRConnect", "Подключиться", 170, 16, 130);
    switchDisconnect_ = button(g, "BKMTRDisconnect", "Разъединить", 310, 16, 130);
    QObject::connect(switchConnect_, &QPushButton::clicked, [this] {
        connectSwitch(station_, switch_);
        afterCommand_();
    });
    QObject::connect(switchDisconnect_, &QPushButton::clicked, [this] {
        disconnectSwitch(station_, switch_);
        afterCommand_();
    });
    switchAuto_ = checkBox(g, "CheckBoxDIZEAutoConnect", "Автоподключение", 8, 48, 150);
    QObject::connect(switchAuto_, &QCheckBox::toggled, [this](bool on) {
        setSwitchAutoConnect(station_, on);
        afterCommand_();
    });
    switchPcAddress_ = label(g, "LabelDIZE_PC_IP", "", 170, 50, 170);
    label(g, "LabelDIZETmCaption", "Счётчик:", 350, 50);
    switchCounter_ = label(g, "LabelDIZETm", "?", 410, 50, 50);

    // Three groups of choices; each indicator shows the relay the switch reports.
    auto group = [&](int x, const char* noName, const std::vector<const char*>& names,
                     const std::vector<const char*>& panels, const std::vector<std::string>& texts,
                     std::size_t firstPanel, int SwitchSelection::*member, auto& radios) {
        auto* buttons = new QButtonGroup(g);
        radios[0] = radioButton(g, noName, "Нет", x + 18, 78, 90);
        buttons->addButton(radios[0], 0);
        for (std::size_t k = 0; k < names.size(); ++k) {
            const int y = 78 + 20 * static_cast<int>(k + 1);
            relayPanels_[firstPanel + k] = indicator(g, panels[k], x, y);
            radios[k + 1] = radioButton(g, names[k], texts[k], x + 18, y, 90);
            buttons->addButton(radios[k + 1], static_cast<int>(k + 1));
        }
        QObject::connect(buttons, &QButtonGroup::idClicked, [this, member](int id) {
            station_.switchSelection.*member = id;
        });
    };
    group(8, "RadioBKMTRChNo",
          {"RadioBKMTRCh1", "RadioBKMTRCh2", "RadioBKMTRCh3", "RadioBKMTRCh4", "RadioBKMTRCh5",
           "RadioBKMTRCh6", "RadioBKMTRCh7", "RadioBKMTRCh8"},
          {"PanelDIZECh1", "PanelDIZECh2", "PanelDIZECh3", "PanelDIZECh4", "PanelDIZECh5",
           "PanelDIZECh6", "PanelDIZECh7", "PanelDIZECh8"},
          {"Канал №1", "Канал №2", "Канал №3", "Канал №4", "Канал №5", "Канал №6", "Канал №7",
           "Канал №8"},
          0, &SwitchSelection::channel, switchChannels_);
    group(160, "RadioBKMTRMNo", {"RadioBKMTRMV", "RadioBKMTRMI200MA", "RadioBKMTRMI10A"},
          {"PanelKMTRMV", "PanelKMTRMI200MA", "PanelKMTRMI10A"}, {"V", "200мА", "10А"}, 8,
          &SwitchSelection::meter, switchMeter_);
    group(300, "RadioBKMTRURNo", {"RadioBKMTRURP", "RadioBKMTRURN"},
          {"PanelKMTRURP", "PanelKMTRURN"}, {"ПП", "ОП"}, 11, &SwitchSelection::polarity,
          switchPolarity_);
}

void SettingsTab::buildDeviceGroups(QWidget* page) {
    QGroupBox* extra = groupBox(page, "GroupBoxExtra", " Дополнительно ", 8, 146, 300, 90);
    clock_ = figure(extra, "Label_DTime", "Ход часов Прибора:", 18, 200);
    period_ = figure(extra, "LabelPntTmStp", "Период поступления данных, мс:", 36, 200);
    hours_ = figure(extra, "LblOprTm", "Наработка Прибора, ч:", 54, 200);
    quality_ = figure(extra, "LblSPIQlty", "Качество свзяи с МЗР:", 72, 160);

    QGroupBox* memory = groupBox(page, "GroupBoxMemory", " Память Прибора ", 8, 240, 300, 170);
    label(memory, "LblDKpCntCaption", "Заполнение:", 8, 18);
    records_ = label(memory, "LblDKpCnt", "?", 90, 18, 70);
    records_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label(memory, "LblDKpCntUnit", "Записей", 166, 18);
    percent_ = label(memory, "LblDKpCntPnt", "?", 90, 36, 70);
    percent_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label(memory, "LblDKpCntPntUnit", "%", 166, 36);
    label(memory, "PrgrssBrDFlshTrsfrCaption", "Загрузка данных:", 8, 58);
    transfer_ = new QProgressBar(memory);
    transfer_->setObjectName("PrgrssBrDFlshTrsfr");
    transfer_->setGeometry(120, 57, 170, 17);
    transfer_->setRange(0, 100);
    transfer_->setValue(0);
    halfFull_ = figure(memory, "LblDFlsh50Pnt", "Заполнение >50%:", 82, 160);
    overflow_ = figure(memory, "LblDFlshOvf", "Переполнение:", 100, 160);
    bufferOverflow_ = figure(memory, "LblDFlshBfOvf", "Переполнение буфера:", 118, 160);
    memoryState_ = figure(memory, "LblDFlshStt", "Состояние памяти:", 136, 160);
}

void SettingsTab::refresh(const MonitorView& m) {
    setText(clock_, m.clock);
    setText(period_, m.period);
    setText(hours_, m.operatingHours);
    setText(quality_, m.linkQuality);
    setText(records_, m.recordsWaiting);
    setText(percent_, m.memoryPercent);
    if (transfer_->value() != m.transferProgress) transfer_->setValue(m.transferProgress);
    const std::array<std::pair<QLabel*, const ColouredText*>, 4> flags = {
        {{halfFull_, &m.halfFull},
         {overflow_, &m.overflow},
         {bufferOverflow_, &m.bufferOverflow},
         {memoryState_, &m.memoryState}}};
    for (const auto& [l, t] : flags) {
        setText(l, t->text);
        setColour(l, t->colour);
    }

    setText(analyzerAddress_, station_.analyzer.address);
    setChecked(analyzerAuto_, station_.analyzer.autoConnect);
    lock(analyzerControlsView(station_), analyzerConnect_, analyzerDisconnect_, analyzerAddress_);
    setText(analyzerPcAddress_, analyzerPcAddressText(localAddress_));

    setText(switchAddress_, station_.switchConnection.address);
    setChecked(switchAuto_, station_.switchConnection.autoConnect);
    setText(switchPcAddress_, switchPcAddressText(localAddress_));
    const SwitchView sw = switchView(station_);
    setText(switchCounter_, sw.counter);
    for (std::size_t k = 0; k < relayPanels_.size(); ++k) {
        setBackground(relayPanels_[k], sw.lit[k] ? QColor(0, 255, 0)
                                                 : QPalette().color(QPalette::Button));
    }
    const SwitchSelection& sel = station_.switchSelection;
    for (std::size_t k = 0; k < switchChannels_.size(); ++k)
        setChecked(switchChannels_[k], static_cast<int>(k) == sel.channel);
    for (std::size_t k = 0; k < switchMeter_.size(); ++k)
        setChecked(switchMeter_[k], static_cast<int>(k) == sel.meter);
    for (std::size_t k = 0; k < switchPolarity_.size(); ++k)
        setChecked(switchPolarity_[k], static_cast<int>(k) == sel.polarity);
    setChecked(rememberPosition_, station_.window.rememberPosition);
}

void SettingsTab::lockSwitchControls() {
    lock(switchControlsView(station_), switchConnect_, switchDisconnect_, switchAddress_);
}

}  // namespace vez::ui
