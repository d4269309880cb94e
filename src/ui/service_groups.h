#pragma once
// The service controls on "Настройки": the password with "Начать" and "Прервать", the
// choice of modes and channels, the coarse setter box, the progress of automatic
// calibration and verification, and the report with "Сохранить...".

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "core/access_code_check.h"
#include "core/station.h"
#include "service/procedure.h"
#include "service/service_controls.h"
#include "ui/dialogs.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QWidget;

namespace vez::ui {

// One procedure's progress group: the channel and a scrolled column of step labels.
struct ProgressGroup {
    QGroupBox* group = nullptr;
    QLabel* channel = nullptr;
    QScrollArea* scroll = nullptr;
    std::vector<QLabel*> labels;

    void show(const ProgressView& view);
};

class ServiceGroups {
public:
    // `accessCodeRunner` compares what is typed in the password field with the access code.
    ServiceGroups(QWidget* page, Station& station, Dialogs& dialogs,
                  std::function<void()> afterCommand, AccessCodeCheck::Runner accessCodeRunner);
    // Before the service controls' view is made: a password that matched unlocks.
    void collectPassword();
    // After every service tick and display refresh.
    void refresh(const ServiceControlsView& view);

private:
    void buildRunGroup(QWidget* page);
    void buildChoiceGroups(QWidget* page);
    ProgressGroup progressGroup(QWidget* page, const char* name, std::string_view title,
                                const char* channelName, const std::vector<ProgressLabel>& labels);
    void buildReportGroup(QWidget* page);
    void showReport();

    Station& station_;
    Dialogs& dialogs_;
    std::function<void()> afterCommand_;
    AccessCodeCheck accessCode_;
    QLineEdit* password_;
    QPushButton *start_, *abort_;
    QGroupBox *modes_, *channelGroup_;
    QRadioButton *verification_, *calibration_, *automatic_, *manual_;
    std::array<QCheckBox*, kChannels> channels_{};
    QCheckBox* coarse_;
    ProgressGroup calibrationProgress_, verificationProgress_;
    QGroupBox* reportGroup_;
    QPlainTextEdit* report_;
    QPushButton* saveReport_;
    std::vector<std::string> reportShown_;  // the report's lines in the memo
};

}  // namespace vez::ui
