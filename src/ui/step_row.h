#pragma once
// One of the 48 step rows of the "Задачи" tab: its controls at their design positions,
// mirroring one step of the editor's working copy.

#include <array>

#include "core/program_set.h"
#include "program/step_view.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QWidget;

namespace vez::ui {

class KeyFilter;

class StepRow {
public:
    // Builds row `step` (0..47) into `parent` at height y; edits go into `*step`'s slot
    // of `controls`.
    StepRow(QWidget* parent, int step, int y, TestProgram& controls, KeyFilter* numberKeys);

    // Copies the step's values and the row's view into the controls.
    void show(const ProgramStep& values, const StepRowView& view);

private:
    ProgramStep& step() const;
    void setTypeItems(int count);

    TestProgram& controls_;
    int index_;
    QLabel* number_;
    QComboBox* type_;
    std::array<QLabel*, 4> labels_{};
    std::array<QLineEdit*, 3> values_{};
    std::array<QComboBox*, 3> units_{};
    QCheckBox* minusDu_;
    QLabel* rangeLabel_;
    QLabel* esrLabel_;
    QComboBox* range_;
    QComboBox* esrPeriod_;
    QComboBox* esrDuration_;
};

}  // namespace vez::ui
