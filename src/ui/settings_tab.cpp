/*
 * Builds the connection, switch and device groups of the settings page and keeps them equal to the
 * station. Address edits and choices are written straight into the station, while the connect,
 * disconnect and automatic connection controls run a command and then the callback. refresh copies
 * device figures, addresses, relay states and choices back into the widgets. applyService comes on
 * top of that: it decides whether the switch group is seen and which of its controls can be used,
 * so the switch's locks are set there and not in refresh.
 */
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
constexpr int kChoicesTop = 140;  // the switch's radio groups, below its connection controls

// A small sunken square for one relay. It sits 3 pixels below the given y, which is the top of the
// radio button in the same row.
QWidget* indicator(QWidget* parent, const char* name, int x, int y) {
    auto* f = new QFrame(parent);
    f->setObjectName(name);
    f->setGeometry(x, y + 3, 13, 13);
    f->setFrameShape(QFrame::Panel);
    f->setFrameShadow(QFrame::Sunken);
    return f;
}

// The object names and captions of one connection group's controls.
struct ConnectionNames {
    const char* address;
    const char* addressCaption;
    std::string_view addressText;
    const char* connect;
    const char* disconnect;
    const char* autoConnect;
    std::string_view autoText;
    const char* pcAddress;
};

// The address on the first line, the two buttons on the second, automatic connection on
// the third and the workstation's own address on the fourth. The actions run the command
// and the window's refresh.
ConnectionControls connectionControls(QGroupBox* g, const ConnectionNames& n,
                                      std::function<void(std::string)> setAddress,
                                      std::function<void()> connect,
                                      std::function<void()> disconnect,
                                      std::function<void(bool)> setAuto) {
    ConnectionControls c;
    Flow line(g, 8, 18);
    // The field is made at 0, 0 because the flow places it: the caption needs the field as an
    // argument but comes before it on the line.
    c.address = lineEdit(g, n.address, 0, 0, 120, 64);
    line.caption(n.addressCaption, n.addressText, c.address);
    line.add(c.address);
    c.connect = button(g, n.connect, "Подключиться", 8, 48, 130);
    c.disconnect = button(g, n.disconnect, "Разъединить", 148, 48, 130);
    c.autoConnect = checkBox(g, n.autoConnect, n.autoText, 8, 82, 260);
    c.pcAddress = label(g, n.pcAddress, "", 8, 110, 280);
    // textChanged comes with every edit, so the stored address follows the typing and needs no
    // separate confirmation.
    QObject::connect(c.address, &QLineEdit::textChanged,
                     [set = std::move(setAddress)](const QString& t) { set(utf8(t)); });
    // Each action is used by one signal only and is moved into its connection, which keeps it as
    // long as the sending widget lives. The actions capture the tab, so the tab has to outlive
    // their signals.
    QObject::connect(c.connect, &QPushButton::clicked, std::move(connect));
    QObject::connect(c.disconnect, &QPushButton::clicked, std::move(disconnect));
    QObject::connect(c.autoConnect, &QCheckBox::toggled, std::move(setAuto));
    return c;
}

// A figure with its caption in front.
QLabel* figure(QWidget* group, const char* name, std::string_view caption, int y, int valueX) {
    QLabel* c = label(group, (QByteArray(name) + "Caption").constData(), caption, 8, y);
    // The value starts at valueX unless the caption reaches further. With valueX = 200, a caption
    // 210 wide gives 8 + 210 + 6 = 224, and in a group 300 wide the value gets 300 - 224 - 6 = 70.
    // The values of one group line up only while their captions are short enough.
    const int x = std::max(valueX, c->x() + c->width() + 6);
    return label(group, name, "?", x, y, group->width() - x - 6);
}

}  // namespace

// The workstation's address is looked up once, here; refresh shows this stored value and does not
// ask the system again.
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
    rememberPosition_ =
        checkBox(page, "CheckBoxSvMFPstn", "Запомнить положение на экране", 8, 560, 260);
    // Only the flag changes here; no command and no callback follow.
    QObject::connect(rememberPosition_, &QCheckBox::toggled,
                     [this](bool on) { station_.window.rememberPosition = on; });
    QLabel* version = label(page, "LabelVersion", kVersion, 1150, 600);
    version->setAlignment(Qt::AlignRight);
}

void ConnectionControls::show(const std::string& text, bool autoOn,
                              const std::string& pcAddressText) {
    // An edit has already reached the station through textChanged, so the text written back is the
    // one in the field and typing is not undone.
    setText(address, text);
    setChecked(autoConnect, autoOn);
    setText(pcAddress, pcAddressText);
}

// The automatic connection box is left out on purpose of the view, which has no say in it here;
// for the switch, applyService sets it separately.
void ConnectionControls::lock(const ConnectionControlsView& v) {
    connect->setEnabled(v.connectEnabled);
    disconnect->setEnabled(v.disconnectEnabled);
    address->setEnabled(v.addressEnabled);
}

void SettingsTab::buildAnalyzerGroup(QWidget* page) {
    QGroupBox* g = groupBox(page, "GroupBoxTCP", " TCP ", 8, 4, 300, 138);
    analyzerControls_ = connectionControls(
        g,
        {"Edit_ZEV_IP", "Label_ZEV_IP", "IP Анализатора:", "BZRVConnect", "BZRVDisconnect",
         "CheckBoxZEVAutoConnect", "Подключаться автоматически", "LabelZEV_PC_IP"},
        [this](std::string a) { station_.analyzer.address = std::move(a); },
        [this] {
            // The command comes before the callback, so that the refresh it brings shows the new
            // state of the connection.
            connectAnalyzer(station_, analyzer_);
            afterCommand_();
        },
        [this] {
            disconnectAnalyzer(station_, analyzer_);
            afterCommand_();
        },
        [this](bool on) {
            setAnalyzerAutoConnect(station_, on);
            afterCommand_();
        });
}

void SettingsTab::buildSwitchGroup(QWidget* page) {
    QGroupBox* g = groupBox(page, "GroupB_DIZE", " Коммутатор ZID-IZUV ", 316, 4, 470, 330);
    // Kept because applyService shows or hides the switch's controls as a whole.
    switchGroup_ = g;
    switchControls_ = connectionControls(
        g,
        {"Edit_DIZE_IP", "Label_DIZE_IP", "IP:", "BKMTRConnect", "BKMTRDisconnect",
         "CheckBoxDIZEAutoConnect", "Автоподключение", "LabelDIZE_PC_IP"},
        [this](std::string a) { station_.switchConnection.address = std::move(a); },
        [this] {
            connectSwitch(station_, switch_);
            afterCommand_();
        },
        [this] {
            disconnectSwitch(station_, switch_);
            afterCommand_();
        },
        [this](bool on) {
            setSwitchAutoConnect(station_, on);
            afterCommand_();
        });
    label(g, "LabelDIZETmCaption", "Счётчик:", 300, 110);
    switchCounter_ = label(g, "LabelDIZETm", "?", 360, 110, 80);

    // Three groups of choices; each indicator shows the relay the switch reports.
    auto group = [&](int x, const char* noName, const std::vector<const char*>& names,
                     const std::vector<const char*>& panels, const std::vector<std::string>& texts,
                     std::size_t firstPanel, int SwitchSelection::*member, auto& radios) {
        // The three sets of radio buttons share one parent and would exclude each other; a button
        // group for each lets a channel, a meter and a polarity be chosen side by side.
        auto* buttons = new QButtonGroup(g);
        // "Нет" takes place 0 and id 0 and has no indicator, so the real choices count from 1
        // while their panels count from firstPanel.
        radios[0] = radioButton(g, noName, "Нет", x + 18, kChoicesTop, 90);
        buttons->addButton(radios[0], 0);
        for (std::size_t k = 0; k < names.size(); ++k) {
            const int y = kChoicesTop + 20 * static_cast<int>(k + 1);
            // The three sets lie one after another in relayPanels_. For "10А", k is 2 and
            // firstPanel is 8, so its panel is number 10, at y = 140 + 20 * 3 = 200, and its radio
            // button has place and id 3.
            relayPanels_[firstPanel + k] = indicator(g, panels[k], x, y);
            radios[k + 1] = radioButton(g, names[k], texts[k], x + 18, y, 90);
            buttons->addButton(radios[k + 1], static_cast<int>(k + 1));
        }
        // A click only stores the id, so choosing "10А" makes meter 3. The indicators do not move
        // with it; they wait for what refresh reads from the switch view.
        QObject::connect(buttons, &QButtonGroup::idClicked,
                         [this, member](int id) { station_.switchSelection.*member = id; });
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
    // The first panel is 8 + 3 = 11, after eight channels and three meter ranges. A choice added
    // to an earlier set shifts this number and the order expected of the lit relays.
    group(300, "RadioBKMTRURNo", {"RadioBKMTRURP", "RadioBKMTRURN"},
          {"PanelKMTRURP", "PanelKMTRURN"}, {"ПП", "ОП"}, 11, &SwitchSelection::polarity,
          switchPolarity_);
}

void SettingsTab::buildDeviceGroups(QWidget* page) {
    QGroupBox* extra = groupBox(page, "GroupBoxExtra", " Дополнительно ", 8, 146, 300, 90);
    // The rows step by 18 pixels, and each value shows "?" until the first refresh.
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
    // The range is in percent, and refresh passes the progress on without scaling it.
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
    // The pairs point into the view passed in, so they are good only during this call. Text and
    // colour are set together for each flag.
    const std::array<std::pair<QLabel*, const ColouredText*>, 4> flags = {
        {{halfFull_, &m.halfFull},
         {overflow_, &m.overflow},
         {bufferOverflow_, &m.bufferOverflow},
         {memoryState_, &m.memoryState}}};
    for (const auto& [l, t] : flags) {
        setText(l, t->text);
        setColour(l, t->colour);
    }

    analyzerControls_.show(station_.analyzer.address, station_.analyzer.autoConnect,
                           analyzerPcAddressText(localAddress_));
    analyzerControls_.lock(analyzerControlsView(station_));
    switchControls_.show(station_.switchConnection.address, station_.switchConnection.autoConnect,
                         switchPcAddressText(localAddress_));
    const SwitchView sw = switchView(station_);
    setText(switchCounter_, sw.counter);
    for (std::size_t k = 0; k < relayPanels_.size(); ++k) {
        // An unlit relay gets the palette's ordinary button colour and not a fixed grey, so it
        // fits the system's theme. Panel k and lit[k] have to mean the same relay.
        setBackground(relayPanels_[k],
                      sw.lit[k] ? QColor(0, 255, 0) : QPalette().color(QPalette::Button));
    }
    const SwitchSelection& sel = station_.switchSelection;
    // The stored selection is the place in the array: channel 3 checks switchChannels_[3], which
    // is "Канал №3", and 0 checks "Нет".
    for (std::size_t k = 0; k < switchChannels_.size(); ++k)
        setChecked(switchChannels_[k], static_cast<int>(k) == sel.channel);
    for (std::size_t k = 0; k < switchMeter_.size(); ++k)
        setChecked(switchMeter_[k], static_cast<int>(k) == sel.meter);
    for (std::size_t k = 0; k < switchPolarity_.size(); ++k)
        setChecked(switchPolarity_[k], static_cast<int>(k) == sel.polarity);
    setChecked(rememberPosition_, station_.window.rememberPosition);
}

void SettingsTab::applyService(const ServiceControlsView& v) {
    switchGroup_->setVisible(v.unlocked);
    // The choices can be clicked only while the view allows the switch to be worked by hand; their
    // marks still follow the station through refresh.
    for (QRadioButton* b : switchChannels_) b->setEnabled(v.switchManual);
    for (QRadioButton* b : switchMeter_) b->setEnabled(v.switchManual);
    for (QRadioButton* b : switchPolarity_) b->setEnabled(v.switchManual);
    // The lock view is optional. When there is none, the buttons and the address field keep the
    // state they had.
    if (v.switchConnection) switchControls_.lock(*v.switchConnection);
    switchControls_.autoConnect->setEnabled(v.selectionsEnabled);
}

}  // namespace vez::ui
