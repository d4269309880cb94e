/*
 * Builds the service controls and ties them to the station in both directions. The handlers write
 * choices into the station or start and stop a run, then call the callback. refresh goes the other
 * way: it sets what is visible, enabled and checked from the given view and the station, then
 * brings the step labels and the report up to date. The password takes a path of its own, since
 * typing only hands the text to the check and collectPassword picks up the outcome later.
 */
#include "ui/service_groups.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDateTime>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

#include "core/settings_file.h"
#include "service/calibration.h"
#include "service/service_report.h"
#include "service/service_run.h"
#include "service/verification.h"
#include "ui/widgets.h"

namespace vez::ui {
namespace {

constexpr int kMiddleX = 316;
constexpr int kMiddleWidth = 470;
constexpr int kLabelHeight = 16;

// The start's date and time as the system writes them.
std::string startedAtText() {
    const QDateTime now = QDateTime::currentDateTime();
    const QLocale system = QLocale::system();
    return utf8(system.toString(now.date(), QLocale::ShortFormat) + " " +
                system.toString(now.time(), QLocale::LongFormat));
}

}  // namespace

ServiceGroups::ServiceGroups(QWidget* page, Station& station, Dialogs& dialogs,
                             std::function<void()> afterCommand,
                             AccessCodeCheck::Runner accessCodeRunner)
    : station_(station),
      dialogs_(dialogs),
      afterCommand_(std::move(afterCommand)),
      accessCode_(std::move(accessCodeRunner)) {
    // The handlers made in these steps capture this object and stay connected as long as their
    // widgets exist, so the object has to outlive any signal from them.
    buildRunGroup(page);
    buildChoiceGroups(page);
    calibrationProgress_ = progressGroup(page, "GroupB_ClMd", " Ход автокалибровки канала Прибора ",
                                         "Label_ClCh", calibrationProcedure().labels);
    // This group has the same rectangle as the calibration one, so the two visibility flags in
    // refresh decide which of them is seen.
    verificationProgress_ = progressGroup(page, "GroupB_VrfMd", " Ход автоповерки канала Прибора ",
                                          "Label_VrfCh", verificationProcedure().labels);
    buildReportGroup(page);
}

void ServiceGroups::buildRunGroup(QWidget* page) {
    QGroupBox* g = groupBox(page, "GroupBox1", "Поверка / калибровка Прибора  ", 8, 416, 300, 76);
    label(g, "LabelPASSWORD", "Пароль:", 10, 22);
    password_ = lineEdit(g, "EditPASSWORD", 70, 20, 110, 32);
    password_->setEchoMode(QLineEdit::Password);
    password_->setStyleSheet("lineedit-password-character: 42");  // "*"
    // Each edit of the field goes to the check, with no Enter or button needed.
    QObject::connect(password_, &QLineEdit::textChanged, [this](const QString& text) {
        accessCode_.typed(station_, utf8(text));
        afterCommand_();
    });
    start_ = button(g, "ButtonClStart", "Начать", 10, 46, 130);
    abort_ = button(g, "ButtonClAbort", "Прервать", 150, 46, 130);
    QObject::connect(start_, &QPushButton::clicked, [this] {
        // The start text is made at the moment of the click and passed in, so the run does not
        // depend on when the next refresh comes.
        startService(station_, startedAtText());
        afterCommand_();
    });
    QObject::connect(abort_, &QPushButton::clicked, [this] {
        abortService(station_);
        afterCommand_();
    });
}

void ServiceGroups::buildChoiceGroups(QWidget* page) {
    modes_ = groupBox(page, "GroupB_ClMdSlct", " Выбор режимов ", 8, 496, 300, 58);
    // Two choices that set a flag of the run: the left one clears it or sets it.
    const auto pair = [this](const char* left, std::string_view leftText, const char* right,
                             std::string_view rightText, int y, bool leftSets,
                             bool ServiceRun::*flag) {
        // Both pairs share one parent, and radio buttons with a common parent exclude each other.
        // A button group for each pair keeps the choice of mode apart from the choice of automatic
        // or manual.
        auto* buttons = new QButtonGroup(modes_);
        QRadioButton* a = radioButton(modes_, left, leftText, 10, y, 130);
        QRadioButton* b = radioButton(modes_, right, rightText, 150, y, 130);
        // Id 1 always means that the flag is set. For the mode pair leftSets is false, so
        // "Поверка" gets 0 and "Калибровка" gets 1, and a click on the latter makes
        // calibrationChosen true. For the other pair it is true, and "Авто" on the left gets 1.
        buttons->addButton(a, leftSets ? 1 : 0);
        buttons->addButton(b, leftSets ? 0 : 1);
        QObject::connect(buttons, &QButtonGroup::idClicked, [this, flag](int id) {
            station_.serviceRun.*flag = id == 1;
            afterCommand_();
        });
        return std::pair{a, b};
    };
    std::tie(verification_, calibration_) = pair("RadioB_Vrf", "Поверка", "RadioB_Cl", "Калибровка",
                                                 16, false, &ServiceRun::calibrationChosen);
    std::tie(automatic_, manual_) = pair("RadioB_ClVrfAuto", "Авто", "RadioB_ClVrfHnd", "Вручную",
                                         34, true, &ServiceRun::automaticChosen);

    channelGroup_ =
        groupBox(page, "GroupB_ClChsSclt", " Выбор каналов для автоповерки / автокалибровки ",
                 kMiddleX, 338, kMiddleWidth, 44);
    for (int k = 0; k < kChannels; ++k) {
        QCheckBox* box = checkBox(channelGroup_, numberedName("CheckB_ClCh", k + 1).constData(),
                                  "К" + std::to_string(k + 1), 10 + 57 * k, 18, 52);
        QObject::connect(box, &QCheckBox::clicked, [this, k](bool on) {
            // The channels belong to the service settings, so a change also asks for a save. The
            // modes and the coarse box belong to the run and ask for none.
            station_.service.channels[static_cast<std::size_t>(k)] = on;
            requestSettingsSave(station_);
            afterCommand_();
        });
        channels_[static_cast<std::size_t>(k)] = box;
    }
    coarse_ = checkBox(page, "CheckB_PreCl", "Грубая автокалибровка задатчиков тока (1%)",
                       kMiddleX + 4, 386, kMiddleWidth - 4);
    QObject::connect(coarse_, &QCheckBox::clicked, [this](bool on) {
        station_.serviceRun.coarseSetters = on;
        afterCommand_();
    });
}

// Makes one label for each step in the order of the procedure. ProgressGroup::show later matches
// lines to labels by position alone, so both have to keep that order.
ProgressGroup ServiceGroups::progressGroup(QWidget* page, const char* name, std::string_view title,
                                           const char* channelName,
                                           const std::vector<ProgressLabel>& labels) {
    ProgressGroup p;
    p.group = groupBox(page, name, title, kMiddleX, 410, kMiddleWidth, 224);
    p.channel = label(p.group, channelName, "Канал: ", 10, 18, 200);
    p.scroll = new QScrollArea(p.group);
    p.scroll->setObjectName(QByteArray(name) + "Steps");
    p.scroll->setGeometry(6, 36, kMiddleWidth - 12, 182);
    // The column has no parent at first; setWidget below hands it to the scroll area, which then
    // owns it and its labels.
    auto* column = new QWidget;
    // The scroll area keeps the size given here, so it has to cover all labels. Twenty labels need
    // 16 * 20 + 4 = 324 pixels against the 182 of the area, and the column scrolls. Its width of
    // 438 leaves 20 of the area's 458 for the scroll bar.
    column->resize(kMiddleWidth - 32, kLabelHeight * static_cast<int>(labels.size()) + 4);
    for (std::size_t k = 0; k < labels.size(); ++k) {
        QLabel* l = label(column, labels[k].name.c_str(), "-  " + labels[k].text, 4,
                          2 + kLabelHeight * static_cast<int>(k), kMiddleWidth - 40, kLabelHeight);
        l->setFont(fixedFont());
        p.labels.push_back(l);
    }
    p.scroll->setWidget(column);
    return p;
}

void ProgressGroup::show(const ProgressView& view) {
    setText(channel, view.channel);
    // Stops at the shorter of the two lists; labels without a line keep their former text.
    for (std::size_t k = 0; k < labels.size() && k < view.lines.size(); ++k) {
        const ProgressLine& line = view.lines[k];
        setText(labels[k], line.text);
        const QColor colour = line.current ? QColor(255, 0, 255) : QColor(0, 0, 0);
        QPalette p = labels[k]->palette();
        // The palette is set only when the colour differs, so a refresh without a change of step
        // leaves the labels' palettes alone.
        if (p.color(QPalette::WindowText) != colour) {
            p.setColor(QPalette::WindowText, colour);
            labels[k]->setPalette(p);
        }
        // The step under way stays in sight.
        if (line.current && group->isVisible()) scroll->ensureWidgetVisible(labels[k], 0, 24);
    }
}

void ServiceGroups::buildReportGroup(QWidget* page) {
    reportGroup_ = groupBox(page, "GroupB_ClRprt", " Отчет об автоповерке / автокалибровке ", 796,
                            294, 412, 300);
    report_ = new QPlainTextEdit(reportGroup_);
    report_->setObjectName("Memo_ClRprt");
    report_->setGeometry(8, 20, 396, 240);
    report_->setReadOnly(true);
    report_->setLineWrapMode(QPlainTextEdit::NoWrap);
    report_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    report_->setFont(fixedFont());
    saveReport_ = button(reportGroup_, "Button_ClRprtSv", "Сохранить...", 8, 268, 120);
    QObject::connect(saveReport_, &QPushButton::clicked, [this] {
        // A cancelled dialog and an empty path both save nothing, but the callback runs in either
        // case.
        const auto path = dialogs_.saveFile(
            reportGroup_, {"Выбор файла для сохранения отчёта", "Текстовые (*.txt)", "txt"});
        if (path && !path->empty()) saveReport(station_, *path);
        afterCommand_();
    });
}

// The memo grows with the report and starts afresh once the report no longer begins with
// what it shows: every start empties the report, and by the next refresh a new run may
// have written as many lines as the memo holds from the last one.
void ServiceGroups::showReport() {
    const std::vector<std::string>& lines = station_.serviceReport.lines;
    // The size test has to come first: equal reads as many lines from the report as the memo
    // holds, and a shorter report would be read past its end.
    const bool continues = reportShown_.size() <= lines.size() &&
                           std::equal(reportShown_.begin(), reportShown_.end(), lines.begin());
    if (!continues) {
        report_->clear();
        reportShown_.clear();
    }
    for (std::size_t k = reportShown_.size(); k < lines.size(); ++k) {
        report_->appendPlainText(qs(lines[k]));
        reportShown_.push_back(lines[k]);
    }
}

void ServiceGroups::collectPassword() { accessCode_.collect(station_); }

void ServiceGroups::refresh(const ServiceControlsView& v) {
    const ServiceRun& run = station_.serviceRun;
    password_->setEnabled(v.passwordEnabled);
    start_->setEnabled(v.startEnabled);
    abort_->setEnabled(v.abortEnabled);
    modes_->setVisible(v.unlocked);
    channelGroup_->setVisible(v.unlocked);
    coarse_->setVisible(v.unlocked);
    calibrationProgress_.group->setVisible(v.calibrationProgress);
    verificationProgress_.group->setVisible(v.verificationProgress);
    reportGroup_->setVisible(v.report);

    // Only the chosen button of each pair is set; its button group clears the other one.
    setChecked(run.calibrationChosen ? calibration_ : verification_, true);
    setChecked(run.automaticChosen ? automatic_ : manual_, true);
    calibration_->setEnabled(v.calibrationEnabled);
    verification_->setEnabled(v.verificationEnabled);
    automatic_->setEnabled(v.autoEnabled);
    manual_->setEnabled(v.manualEnabled);
    for (std::size_t k = 0; k < channels_.size(); ++k) {
        setChecked(channels_[k], station_.service.channels[k]);
        channels_[k]->setEnabled(v.selectionsEnabled);
    }
    setChecked(coarse_, run.coarseSetters);
    coarse_->setEnabled(v.selectionsEnabled);

    // Without a progress view the labels keep what they showed last.
    if (const auto p = progressView(station_, calibrationProcedure()))
        calibrationProgress_.show(*p);
    if (const auto p = progressView(station_, verificationProcedure()))
        verificationProgress_.show(*p);
    // The memo is filled even while its group is hidden, so it is complete when the group appears.
    showReport();
    saveReport_->setEnabled(v.reportSave);
}

}  // namespace vez::ui
