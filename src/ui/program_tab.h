#pragma once
// The "Задачи" tab: channel and scheme selectors, the 48 step rows, the program-wide
// fields and the save group, bound to the editor view model.

#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "core/station.h"
#include "core/window_layout.h"
#include "program/editor.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QWidget;

namespace vez::ui {

class Dialogs;
class KeyFilter;
class StepRow;

class ProgramTab {
public:
    // `afterCommand` runs after every command: the window refreshes and shows messages.
    ProgramTab(QWidget* page, Station& station, Dialogs& dialogs,
               std::function<void()> afterCommand);
    ~ProgramTab();

    // The editor part of the display refresh.
    void refresh();
    void applyLayout(const WindowLayout& layout);
    // The six program groups, hidden while the window is being built.
    void setProgramGroupsVisible(bool visible);

private:
    void buildSelectors(QWidget* page);
    void buildSteps(QWidget* page);
    void buildLimits(QWidget* page);
    void buildSaveGroup(QWidget* page);
    void show(const EditorView& view);
    void showFields(const EditorView& view);
    void command(const std::function<void()>& action);

    void selectChannel(int channel);
    void chooseScheme(bool master);
    void likePrevious();
    void loadProgram();
    void saveProgram();
    void chooseResultFile();
    void start();

    Station& station_;
    Dialogs& dialogs_;
    std::function<void()> afterCommand_;
    TextMeasure measure_;
    QWidget* page_;
    KeyFilter* numberKeys_;
    KeyFilter* digitKeys_;

    QGroupBox* channelGroup_;
    std::array<QRadioButton*, kChannels> channels_{};
    QGroupBox* schemeGroup_;
    QRadioButton* master_;
    QRadioButton* slave_;

    QGroupBox* prepGroup_;
    QGroupBox* programGroup_;
    QGroupBox* finalGroup_;
    QScrollArea* stepList_;
    std::vector<std::unique_ptr<StepRow>> rows_;
    QLineEdit* cycles_;
    QLabel* cyclesLabel_;
    QPushButton* load_;
    QPushButton* save_;
    QPushButton* likePrevious_;
    QLabel* programCaption_;
    QLabel* programFile_;

    QGroupBox* limitsGroup_;
    QLineEdit* uMin_;
    QLineEdit* uMax_;
    QLineEdit* iChMax_;
    QComboBox* iChMaxUnit_;
    QLineEdit* iDchMax_;
    QComboBox* iDchMaxUnit_;
    QGroupBox* duGroup_;
    QLineEdit* du_;
    QComboBox* duUnit_;

    QGroupBox* saveGroup_;
    QLineEdit* objectName_;
    QComboBox* dataPeriod_;
    QLabel* rawFile_;
    QCheckBox* cycleFileOn_;
    QLabel* clkFile_;
    QPushButton* chooseFile_;
    QComboBox* timeFormat_;
    QComboBox* cycleFileMode_;
    QComboBox* saveEvery_;
    QCheckBox* saveLog_;
    QCheckBox* protectionOff_;
    QPushButton* start_;
};

}  // namespace vez::ui
