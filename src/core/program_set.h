#pragma once
// The eight channel programs in their edited form: what the operator typed,
// field by field, as the editor, the .prg file and the settings file hold it.

#include <array>
#include <string>

#include "core/device_step.h"
#include "core/live_state.h"

namespace vez {

struct ProgramStep {
    int typeIndex = 0;  // position in the step's type list; 0 = "Нет"
    std::string value1Text, value2Text, value3Text;
    int unit1 = 0, unit2 = 0, unit3 = 0;
    bool minusDu = false;
    int currentRange = 0;  // "Диапазон I:" index 0..7
    int esrPeriod = 0;     // 0 = "Не измер."
    int esrDuration = 0;
    bool operator==(const ProgramStep&) const = default;
};

struct TestProgram {
    bool master = true;  // false = "|| с предыдущим"
    std::array<ProgramStep, kSteps> steps;
    std::string cyclesText;
    std::string uMinText, uMaxText;
    std::string iChMaxText;
    int iChMaxUnit = 0;
    std::string iDchMaxText;
    int iDchMaxUnit = 0;
    std::string duText;
    int duUnit = 0;
    int dataPeriod = 0;
    std::string objectName;
    bool cycleFileOn = false;
    int cycleFileMode = 0;  // 0 = "По каждому шагу", 1 = "За цикл"
    int saveEvery = 0;      // index into 1, 2, 5, 10, ... 10000
    bool saveLog = false;
    int timeFormat = 0;  // "с", "мин", "ч", "сут", "ЧЧ:ММ:СС"
    std::string rawFileName, clkFileName;
    bool operator==(const TestProgram&) const = default;
};

struct ProgramSet {
    std::array<TestProgram, kChannels> programs;
    int selected = 0;  // channel shown in the editor, 0..7
    // Channel groups: a master and the unbroken run of slaves after it.
    std::array<int, kChannels> groupSize{1, 1, 1, 1, 1, 1, 1, 1};
    std::array<bool, kChannels> groupIdle{true, true, true, true, true, true, true, true};
};

// What the program editor's controls hold between refreshes. The controls are a
// working copy: storeEditor copies them into the selected channel's program.
struct ProgramEditorState {
    TestProgram controls;  // every control of the "Задачи" tab that edits a program
    bool switching = false;  // a whole program is being put into the controls
    bool showScheme = true;  // show the scheme group at the next refresh
    bool schemeGroupShown = false;
    bool protectionOff = false;    // "ЗМЗШ откл.", a one-shot start option
    std::string programFileLabel;  // after "Программа:"
};

}  // namespace vez
