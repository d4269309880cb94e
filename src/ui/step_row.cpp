/*
 * Builds the widgets of one program step and keeps them matched with the data in both directions.
 * The constructor creates them all once, fills each list and then connects it, so that a user's
 * edit goes straight into the slot that step() looks up in controls_. show() works the other way:
 * it copies values and view flags into the widgets through setters that hold back change signals,
 * so a refresh is not taken for an edit. No widget is created or deleted later; a part the step
 * does not use is only hidden.
 */
#include "ui/step_row.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include "program/choice_lists.h"
#include "program/step_types.h"
#include "ui/key_filter.h"
#include "ui/widgets.h"

namespace vez::ui {
namespace {

// Left edges and widths of the row's controls.
constexpr int kTypeX = 26, kTypeW = 94;
// Each label ends two pixels or so before its field: 122 + 18 = 140, and the first value starts at
// 142. The fourth label has no value field; it ends at 512, just left of the -dU box at 514.
constexpr std::array<int, 4> kLabelX = {122, 248, 369, 490};
constexpr std::array<int, 4> kLabelW = {18, 22, 22, 22};
constexpr std::array<int, 3> kValueX = {142, 272, 393};
constexpr int kValueW = 37;
constexpr std::array<int, 3> kUnitX = {181, 311, 432};
constexpr std::array<int, 3> kUnitW = {63, 58, 58};
constexpr int kDuX = 514, kDuW = 44;
constexpr int kSideLabelX = 560, kSideLabelW = 62;
// The range list and the ESR period list share one place, so only one may show at a time. The
// period list is the wider one: 624 + 75 = 699, and the duration list starts at 701.
constexpr int kRangeX = 624, kRangeW = 65, kEsrPeriodW = 75;
constexpr int kEsrDurationX = 701, kEsrDurationW = 62;

// "Edit_Step07_2": the second value field of step 7.
QByteArray name(const char* kind, int step, int k = 0) {
    // The step counts from 0 and the names from 01, so step 6 with k 2 gives "07" and "_2"; k 0
    // gives no suffix. The temporary string lives until numberedName has returned.
    return numberedName(kind, step + 1, 2, k > 0 ? ("_" + std::to_string(k)).c_str() : "");
}

void fill(QComboBox* combo, int count, auto&& text) {
    for (int i = 0; i < count; ++i) combo->addItem(qs(text(i)));
}

// Replaces only the item texts that differ, so the chosen index stays.
void setItems(QComboBox* combo, const std::array<std::string_view, 4>& items) {
    // Expects four rows to be there already, since setItemText changes a row but does not add one.
    for (int i = 0; i < 4; ++i) {
        const QString t = qs(items[static_cast<std::size_t>(i)]);
        if (combo->itemText(i) != t) combo->setItemText(i, t);
    }
}

void setItemCount(QComboBox* combo, int count, auto&& text) {
    // Only the count is compared, so the texts for a given count must stay the same.
    if (combo->count() == count) return;
    // Clearing and refilling move the current index; unblocked, that would overwrite the step's
    // stored choice. With 10 items left, a former index 4 is restored and 12 becomes -1, no
    // choice.
    const QSignalBlocker block(combo);
    const int index = combo->currentIndex();
    combo->clear();
    fill(combo, count, text);
    combo->setCurrentIndex(index < count ? index : -1);
}

}  // namespace

StepRow::StepRow(QWidget* parent, int step, int y, TestProgram& controls, KeyFilter* numberKeys)
    : controls_(controls), index_(step) {
    number_ = label(parent, name("Label_Step", step).constData(),
                    std::to_string(step + 1) + ".", 0, y + 2, 24);
    number_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    type_ = comboBox(parent, name("ComboB_StepType", step).constData(), kTypeX, y, kTypeW);
    // Filled before the connection is made: the first item added moves the index from -1 to 0, and
    // a connected handler would store that 0 in the step.
    fill(type_, typeListSize(step), [step](int i) { return stepTypeName(step, i); });
    // Here this->step() is the method, while plain step is the constructor's parameter. The
    // handlers capture this, so the row must keep its address while its widgets can signal.
    QObject::connect(type_, &QComboBox::currentIndexChanged,
                     [this](int i) { this->step().typeIndex = i; });

    for (int k = 0; k < 4; ++k) {
        const auto ki = static_cast<std::size_t>(k);
        labels_[ki] = label(parent, name("Label_Step", step, k + 1).constData(), "", kLabelX[ki],
                            y + 2, kLabelW[ki]);
        labels_[ki]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    // Pointers to members let one loop bind the three fields; each handler keeps its own copy, as
    // these arrays end with the constructor.
    std::array<std::string ProgramStep::*, 3> texts = {
        &ProgramStep::value1Text, &ProgramStep::value2Text, &ProgramStep::value3Text};
    std::array<int ProgramStep::*, 3> units = {&ProgramStep::unit1, &ProgramStep::unit2,
                                               &ProgramStep::unit3};
    for (int k = 0; k < 3; ++k) {
        const auto ki = static_cast<std::size_t>(k);
        values_[ki] = lineEdit(parent, name("Edit_Step", step, k + 1).constData(), kValueX[ki], y,
                               kValueW, 5);
        values_[ki]->installEventFilter(numberKeys);
        QObject::connect(values_[ki], &QLineEdit::textChanged,
                         [this, m = texts[ki]](const QString& t) { this->step().*m = utf8(t); });
        units_[ki] = comboBox(parent, name("ComboB_StepUnit", step, k + 1).constData(),
                              kUnitX[ki], y, kUnitW[ki]);
        units_[ki]->addItems({QString(), QString(), QString(), QString()});
        QObject::connect(units_[ki], &QComboBox::currentIndexChanged,
                         [this, m = units[ki]](int i) { this->step().*m = i; });
    }
    for (std::size_t k = 0; k < 3; ++k) labels_[k]->setBuddy(values_[k]);
    minusDu_ = checkBox(parent, name("CheckB_StepdU", step).constData(), "-dU", kDuX, y + 1, kDuW);
    QObject::connect(minusDu_, &QCheckBox::toggled, [this](bool on) { this->step().minusDu = on; });
    rangeLabel_ = label(parent, name("Label_StepRange", step).constData(), "Диапазон I:",
                        kSideLabelX, y + 2, kSideLabelW);
    esrLabel_ = label(parent, name("Label_StepEsr", step).constData(), "ESR:", kSideLabelX, y + 2,
                      kSideLabelW);
    rangeLabel_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    esrLabel_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    range_ = comboBox(parent, name("ComboB_StepRange", step).constData(), kRangeX, y, kRangeW);
    fill(range_, 8, [](int i) { return kCurrentRangeNames[static_cast<std::size_t>(i)]; });
    QObject::connect(range_, &QComboBox::currentIndexChanged,
                     [this](int i) { this->step().currentRange = i; });
    esrPeriod_ =
        comboBox(parent, name("ComboB_StepEsrPrd", step).constData(), kRangeX, y, kEsrPeriodW);
    fill(esrPeriod_, 16, [](int i) { return kEsrPeriodNames[static_cast<std::size_t>(i)]; });
    QObject::connect(esrPeriod_, &QComboBox::currentIndexChanged,
                     [this](int i) { this->step().esrPeriod = i; });
    number_->setBuddy(type_);
    rangeLabel_->setBuddy(range_);
    esrLabel_->setBuddy(esrPeriod_);
    esrDuration_ = comboBox(parent, name("ComboB_StepEsrDur", step).constData(), kEsrDurationX, y,
                            kEsrDurationW);
    fill(esrDuration_, 16, [](int i) { return kEsrDurationNames[static_cast<std::size_t>(i)]; });
    QObject::connect(esrDuration_, &QComboBox::currentIndexChanged,
                     [this](int i) { this->step().esrDuration = i; });
    // Signals are held back in show(), so the slot in controls keeps its values.
    show(ProgramStep{}, StepRowView{});
}

// Looked up anew at each edit, so the row follows when the whole program is assigned over. index_
// is not checked and must lie within steps.
ProgramStep& StepRow::step() const { return controls_.steps[static_cast<std::size_t>(index_)]; }

void StepRow::show(const ProgramStep& values, const StepRowView& view) {
    const bool on = view.enabled;
    const bool visible = view.visible;
    number_->setVisible(visible);
    type_->setVisible(visible && view.typeVisible);
    type_->setEnabled(on);
    // The list gets its length first, because setIndex compares the index with the count.
    setTypeItems(view.typeItems);
    setIndex(type_, values.typeIndex);

    for (std::size_t k = 0; k < 4; ++k) {
        setText(labels_[k], view.labels[k]);
        labels_[k]->setVisible(visible && !view.labels[k].empty());
    }
    const std::array<const std::string*, 3> texts = {&values.value1Text, &values.value2Text,
                                                     &values.value3Text};
    const std::array<int, 3> units = {values.unit1, values.unit2, values.unit3};
    for (std::size_t k = 0; k < 3; ++k) {
        const ValueFieldView& f = view.fields[k];
        setText(values_[k], *texts[k]);
        setIndex(units_[k], units[k]);
        setItems(units_[k], f.units);
        setMark(values_[k], f.mark);
        values_[k]->setVisible(visible && f.visible);
        units_[k]->setVisible(visible && f.visible);
        values_[k]->setEnabled(on);
        units_[k]->setEnabled(on);
    }
    setChecked(minusDu_, values.minusDu);
    minusDu_->setVisible(visible && view.minusDuVisible);
    minusDu_->setEnabled(on);

    setIndex(range_, values.currentRange);
    setMark(range_, view.currentRangeMark);
    range_->setVisible(visible && view.currentRangeVisible);
    rangeLabel_->setVisible(visible && view.currentRangeVisible);
    range_->setEnabled(on);
    setIndex(esrPeriod_, values.esrPeriod);
    // When both flags are set the current range wins, since the two lists and their labels lie on
    // the same spot.
    esrPeriod_->setVisible(visible && view.esrVisible && !view.currentRangeVisible);
    esrLabel_->setVisible(visible && view.esrVisible && !view.currentRangeVisible);
    esrPeriod_->setEnabled(on);
    setItemCount(esrDuration_, view.esrDurationItems,
                 [](int i) { return kEsrDurationNames[static_cast<std::size_t>(i)]; });
    setIndex(esrDuration_, values.esrDuration);
    esrDuration_->setVisible(visible && view.esrDurationVisible);
    esrDuration_->setEnabled(on);
}

void StepRow::setTypeItems(int count) {
    setItemCount(type_, count, [this](int i) { return stepTypeName(index_, i); });
}

}  // namespace vez::ui
