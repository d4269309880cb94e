/*
 * Builds the tab's widgets once, in the constructor, and ties them to the station's editor in both
 * directions. Edits to fields, lists and check boxes go straight into the editor's TestProgram as
 * they happen, with no command run. Buttons and radio buttons instead call a station function
 * through command(), which ends with the window's callback. The way back is refresh(), which has
 * the station compute an EditorView and then sets texts and choices from the TestProgram, and
 * visibility, marks and enabled states from the view. Groups start at fixed places, and
 * applyLayout() later adjusts those that depend on the window's height.
 */
#include "ui/program_tab.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>

#include "program/choice_lists.h"
#include "program/key_filters.h"
#include "program/prg_file.h"
#include "recording/result_headers.h"
#include "recording/test_commands.h"
#include "ui/dialogs.h"
#include "ui/key_filter.h"
#include "ui/step_row.h"
#include "ui/widgets.h"

namespace vez::ui {
namespace {

constexpr int kGroupWidth = 780;
constexpr int kRowPitch = kStepRowPitch;
constexpr int kPrepTop = 42;
constexpr int kProgramTop = 126;
constexpr int kFixedRowsHeight = 86;
// The scrolling list holds steps 3 to 44, which makes 42 rows. The three steps before them and the
// three after have groups of their own, 48 in all.
constexpr int kListRows = 42;

// Items go in by array order, so a list's index equals the index in its name array, and that
// number is what the TestProgram stores.
template <std::size_t N>
void fill(QComboBox* combo, const std::array<std::string_view, N>& items) {
    for (std::string_view t : items) combo->addItem(qs(t));
}

}  // namespace

// The key filters are made in the initialiser list because the build functions install them on
// their fields.
ProgramTab::ProgramTab(QWidget* page, Station& station, Dialogs& dialogs,
                       std::function<void()> afterCommand)
    : station_(station),
      dialogs_(dialogs),
      afterCommand_(std::move(afterCommand)),
      measure_(labelMeasure()),
      page_(page),
      numberKeys_(new KeyFilter(page, &acceptsSignedNumberKey)),
      digitKeys_(new KeyFilter(page, &acceptsDigitKey)) {
    buildSelectors(page);
    buildSteps(page);
    buildLimits(page);
    buildSaveGroup(page);
    // Must come last: it touches all six program groups, whose pointers are set only by the build
    // calls above.
    setProgramGroupsVisible(false);
}

// Defined here because the header only forward-declares StepRow, and destroying the unique_ptr
// rows needs the complete type.
ProgramTab::~ProgramTab() = default;

// Both groups start hidden, and show() reveals them as the view says. The radio buttons use
// clicked, which Qt emits for the user's action but not for setChecked(), so displaying the
// current choice cannot run the command again.
void ProgramTab::buildSelectors(QWidget* page) {
    channelGroup_ = groupBox(page, "GrpBChSlct", " Выбор канала для настройки ", 0, 0, 560, 40);
    for (int c = 0; c < kChannels; ++c) {
        const QByteArray name = numberedName("RadioBCh", c + 1);
        // Names and captions count channels from 1, while selectChannel() and the array count from
        // 0. Buttons stand 68 pixels apart: with c = 7 the button starts at 484 and ends at 548,
        // inside the 560-pixel group.
        QRadioButton* r = radioButton(channelGroup_, name.constData(),
                                      "Кан. " + std::to_string(c + 1), 8 + 68 * c, 16, 64);
        QObject::connect(r, &QRadioButton::clicked, [this, c] { selectChannel(c); });
        channels_[static_cast<std::size_t>(c)] = r;
    }
    channelGroup_->hide();
    schemeGroup_ = groupBox(page, "GroupBox_ChSch", " Режим работы канала ", 566, 0, 250, 40);
    master_ = radioButton(schemeGroup_, "RadioBChMaster", "Ведущий", 8, 16, 80);
    slave_ = radioButton(schemeGroup_, "RadioBChSlave", "|| с предыдущим", 96, 16, 140);
    QObject::connect(master_, &QRadioButton::clicked, [this] { chooseScheme(true); });
    QObject::connect(slave_, &QRadioButton::clicked, [this] { chooseScheme(false); });
    schemeGroup_->hide();
}

void ProgramTab::buildSteps(QWidget* page) {
    prepGroup_ = groupBox(page, "GroupBox_Prep", " Подготовка ", 0, kPrepTop, kGroupWidth,
                          kFixedRowsHeight - 4);
    // Starting places stack without overlap: this group covers 126 to 396, the final one begins at
    // 397 and ends at 483, and the limits follow at 487. The list inside gets its geometry in
    // applyLayout(), not here.
    programGroup_ = groupBox(page, "GroupBox_Prg", " Программа ", 0, kProgramTop, kGroupWidth, 270);
    finalGroup_ = groupBox(page, "GroupBox_Fin", " Завершение ", 0, 397, kGroupWidth,
                           kFixedRowsHeight);

    stepList_ = new QScrollArea(programGroup_);
    stepList_->setObjectName("ScrollBoxPrg");
    stepList_->setFrameShape(QFrame::NoFrame);
    stepList_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    stepList_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The arrows move by one row and a page by ten, so both keep to whole rows. Dragging the
    // slider can still stop between rows, which refresh() corrects.
    stepList_->verticalScrollBar()->setSingleStep(kRowPitch);
    stepList_->verticalScrollBar()->setPageStep(kRowPitch * 10);
    auto* listContent = new QWidget;
    listContent->setObjectName("ScrollBoxPrgRows");
    // The scroll area does not resize its content by default, so the rows' widget needs its full
    // height set here. setWidget() then takes ownership of it.
    listContent->setFixedSize(kGroupWidth - 24, kRowPitch * kListRows);
    stepList_->setWidget(listContent);

    TestProgram& controls = station_.editor.controls;
    for (int s = 0; s < kSteps; ++s) {
        // Steps 0 to 2 go to the preparation group, 3 to 44 to the list and 45 to 47 to the final
        // group. Each group counts its rows from its own top: step 3 is at y = 1 in the list, and
        // step 45 is at y = 16, just as step 0 is.
        QWidget* parent = s < 3 ? prepGroup_ : s < 45 ? listContent : finalGroup_;
        const int y = s < 3 ? 16 + kRowPitch * s
                            : s < 45 ? kRowPitch * (s - 3) + 1 : 16 + kRowPitch * (s - 45);
        // Rows are appended in step order, so a row's index is its step number. show() relies on
        // this to pair rows with steps.
        rows_.push_back(std::make_unique<StepRow>(parent, s, y, controls, numberKeys_));
    }

    cycles_ = lineEdit(programGroup_, "Edit_ClkSt", 8, 242, 64, 8);
    // The cycle count uses the digit filter, while the limits and dU use the signed-number one.
    cycles_->installEventFilter(digitKeys_);
    QObject::connect(cycles_, &QLineEdit::textChanged,
                     [this](const QString& t) { station_.editor.controls.cyclesText = utf8(t); });
    cyclesLabel_ = label(programGroup_, "Label_ClkSt", "циклов", 76, 245);
    cyclesLabel_->setBuddy(cycles_);
    load_ = button(programGroup_, "B_PrgLoad", "Загрузить...", 130, 240, 90);
    save_ = button(programGroup_, "B_PrgSave", "Сохранить...", 224, 240, 90);
    likePrevious_ = button(programGroup_, "B_PrgLkPrvs", "Как предыдущий", 318, 240, 110);
    QObject::connect(load_, &QPushButton::clicked, [this] { loadProgram(); });
    QObject::connect(save_, &QPushButton::clicked, [this] { saveProgram(); });
    QObject::connect(likePrevious_, &QPushButton::clicked, [this] { likePrevious(); });
    programCaption_ = label(programGroup_, "Label_PrgCaption", "Программа:", 440, 245);
    programFile_ = label(programGroup_, "Label_PrgFName", "", 510, 245, kProgramLabelWidth + 10);
}

void ProgramTab::buildLimits(QWidget* page) {
    limitsGroup_ = groupBox(page, "GroupBox_Lmts", " Ограничения. Пусто = отключено! ", 0, 487,
                            640, 42);
    // The connections below capture this reference. It names the station's own TestProgram, not a
    // local, so they stay valid after the function returns, for as long as the station lives.
    TestProgram& p = station_.editor.controls;
    Flow line(limitsGroup_, 8, 15);
    // Makes one captioned text field bound to the given TestProgram member. The caption goes into
    // the line before the field, hence to its left. The text is stored as typed, so an empty
    // field, which the group's title describes as a limit switched off, stays distinct from 0.
    auto field = [&](const char* name, std::string_view text, int w, int maxLength,
                     std::string TestProgram::*member) {
        QLineEdit* e = lineEdit(limitsGroup_, name, 0, 0, w, maxLength);
        e->installEventFilter(numberKeys_);
        line.caption((QByteArray(name) + "Caption").constData(), text, e);
        QObject::connect(e, &QLineEdit::textChanged,
                         [&p, member](const QString& t) { p.*member = utf8(t); });
        return line.add(e);
    };
    auto unit = [&](const char* name, int w, int TestProgram::*member) {
        QComboBox* c = line.add(comboBox(limitsGroup_, name, 0, 0, w));
        // Filled before the signal is connected. Adding the first item to an empty list moves its
        // index from -1 to 0 and emits currentIndexChanged, which would overwrite the stored unit
        // with 0.
        fill(c, kLimitCurrentUnits);
        QObject::connect(c, &QComboBox::currentIndexChanged, [&p, member](int i) { p.*member = i; });
        line.skip(10);
        return c;
    };
    uMin_ = field("EditUObjMn", "Uмин:", 50, 7, &TestProgram::uMinText);
    line.caption("Label_UObjMnUnit", "В");
    line.skip(10);
    uMax_ = field("EditUObjMx", "Uмакс:", 50, 7, &TestProgram::uMaxText);
    line.caption("Label_UObjMxUnit", "В");
    line.skip(10);
    iChMax_ = field("EditIChMx", "ICHмакс:", 46, 6, &TestProgram::iChMaxText);
    iChMaxUnit_ = unit("ComboBIChMx", 52, &TestProgram::iChMaxUnit);
    iDchMax_ = field("EditIDChMx", "IDCHмакс:", 46, 6, &TestProgram::iDchMaxText);
    iDchMaxUnit_ = unit("ComboBIDChMx", 52, &TestProgram::iDchMaxUnit);

    // Stands 6 pixels right of the limits group, which is 640 wide, and ends at 646 + 134 = 780,
    // the common group width. applyLayout() gives both groups the same top.
    duGroup_ = groupBox(page, "GroupBox_dU", " -dU ", 646, 487, 134, 42);
    du_ = lineEdit(duGroup_, "EditdU", 8, 15, 50, 5);
    du_->installEventFilter(numberKeys_);
    QObject::connect(du_, &QLineEdit::textChanged,
                     [&p](const QString& t) { p.duText = utf8(t); });
    duUnit_ = comboBox(duGroup_, "ComboBdU", 62, 15, 64);
    fill(duUnit_, kDuUnits);
    QObject::connect(duUnit_, &QComboBox::currentIndexChanged, [&p](int i) { p.duUnit = i; });
}

// Three lines of controls, 28 pixels apart, are laid out by Flow from left to right. The
// protection box and the start button have fixed places at the right edge instead.
void ProgramTab::buildSaveGroup(QWidget* page) {
    saveGroup_ = groupBox(page, "GroupBox_Sv", " Параметры сохранения результатов ", 0, 530,
                          1210, 106);
    TestProgram& p = station_.editor.controls;
    QWidget* g = saveGroup_;
    // Takes name arrays of differing sizes and binds the chosen index to a member. As with the
    // limit units, the list is filled before it is connected. A null captionName leaves the
    // caption out, as the cycle file mode does.
    auto combo = [&](Flow& line, const char* name, const char* captionName,
                     std::string_view caption, int w, const auto& items,
                     int TestProgram::*member) {
        QComboBox* c = comboBox(g, name, 0, 0, w);
        fill(c, items);
        QObject::connect(c, &QComboBox::currentIndexChanged, [&p, member](int i) { p.*member = i; });
        if (captionName) line.caption(captionName, caption, c);
        return line.add(c);
    };
    auto flag = [&](Flow& line, const char* name, std::string_view text, int w,
                    bool TestProgram::*member) {
        QCheckBox* b = line.add(checkBox(g, name, text, 0, 0, w));
        // Uses toggled, so the flag follows each change of state, and it only stores the value:
        // unlike the radio buttons, it runs no command.
        QObject::connect(b, &QCheckBox::toggled, [&p, member](bool on) { p.*member = on; });
        return b;
    };

    Flow first(g, 8, 16);
    objectName_ = lineEdit(g, "Edit_ObjName", 0, 0, 400, 60);
    first.caption("Label_ObjName", "Объект:", objectName_);
    first.add(objectName_);
    QObject::connect(objectName_, &QLineEdit::textChanged,
                     [&p](const QString& t) { p.objectName = utf8(t); });
    first.skip(8);
    dataPeriod_ = combo(first, "ComboB_RAWPrd", "Label_RAWPrd", "Файлы RAW:", 70,
                        kDataPeriodNames, &TestProgram::dataPeriod);
    first.skip(8);
    timeFormat_ = combo(first, "ComboB_TmFrmt", "Label_TmFrmt", "Формат времени:", 84,
                        kTimeFormatNames, &TestProgram::timeFormat);
    first.skip(8);
    // The list sits in the middle of a phrase, with the caption before it and the word for cycle
    // after it.
    saveEvery_ = combo(first, "ComboB_HdClk", "Label_HdClk", "Сохр. каждый", 64, kSaveEveryNames,
                       &TestProgram::saveEvery);
    first.caption("Label_HdClkUnit", "цикл");
    first.skip(8);
    saveLog_ = flag(first, "CheckB_RSvLg", "Лгрфм.", 70, &TestProgram::saveLog);

    Flow second(g, 8, 44);
    second.caption("Label_RAWFNmCaption", "Файл RAW:");
    rawFile_ = second.add(label(g, "LabelChRAWFNm", "", 0, 0, kRawLabelWidth + 8));
    chooseFile_ = second.add(button(g, "B_ChRstsFile", "Файл...", 0, 0, 80, 23));
    QObject::connect(chooseFile_, &QPushButton::clicked, [this] { chooseResultFile(); });

    Flow third(g, 8, 72);
    cycleFileOn_ = flag(third, "CheckB_ResF", "Файл по ЦЦ", 100, &TestProgram::cycleFileOn);
    cycleFileMode_ = combo(third, "ComboBCLK", nullptr, "", 130, kCycleFileModeNames,
                           &TestProgram::cycleFileMode);
    third.skip(8);
    third.caption("Label_CLKFNmCaption", "Файл по ЦЦ:");
    clkFile_ = third.add(label(g, "LabelChCLKFNm", "", 0, 0, kClkLabelWidth + 8));

    protectionOff_ = checkBox(g, "CheckB_ISCP", "ЗМЗШ откл.", 1090, 44, 110);
    // Kept in the editor beside the TestProgram rather than inside it, so copying a TestProgram
    // does not carry this setting along.
    QObject::connect(protectionOff_, &QCheckBox::toggled,
                     [this](bool on) { station_.editor.protectionOff = on; });
    start_ = button(g, "BStart", "Пуск", 1090, 68, 110, 30);
    QObject::connect(start_, &QPushButton::clicked, [this] { start(); });
}

// The channel and scheme groups are left out because show() sets their visibility from the view.
// No other method here shows these six, so the owner must call this with true. The casts give the
// braced list a single element type.
void ProgramTab::setProgramGroupsVisible(bool visible) {
    for (QWidget* w : {static_cast<QWidget*>(prepGroup_), static_cast<QWidget*>(programGroup_),
                       static_cast<QWidget*>(finalGroup_), static_cast<QWidget*>(limitsGroup_),
                       static_cast<QWidget*>(duGroup_), static_cast<QWidget*>(saveGroup_)}) {
        w->setVisible(visible);
    }
}

// Changes only tops and heights; each widget keeps its x. The limits and dU groups move together,
// and the preparation group stays where it was built.
void ProgramTab::applyLayout(const WindowLayout& l) {
    saveGroup_->move(saveGroup_->x(), l.saveGroupTop);
    limitsGroup_->move(limitsGroup_->x(), l.limitsGroupTop);
    duGroup_->move(duGroup_->x(), l.limitsGroupTop);
    finalGroup_->move(finalGroup_->x(), l.finalGroupTop);
    programGroup_->resize(programGroup_->width(), l.programGroupHeight);
    stepList_->setGeometry(2, 16, kGroupWidth - 4, l.stepListHeight);
    // These sit below the step list, so they must follow when the group's height changes. Labels
    // have a separate top because they are set slightly lower than the buttons and the cycle field
    // to line up with their text.
    for (QWidget* w : {static_cast<QWidget*>(cycles_), static_cast<QWidget*>(load_),
                       static_cast<QWidget*>(save_), static_cast<QWidget*>(likePrevious_)}) {
        w->move(w->x(), l.programButtonsTop);
    }
    for (QWidget* w : {static_cast<QWidget*>(cyclesLabel_), static_cast<QWidget*>(programCaption_),
                       static_cast<QWidget*>(programFile_)}) {
        w->move(w->x(), l.programLabelsTop);
    }
}

void ProgramTab::refresh() {
    // The list rests on whole rows.
    QScrollBar* bar = stepList_->verticalScrollBar();
    const int snapped = snapToRow(bar->value());
    if (snapped != bar->value()) bar->setValue(snapped);
    // refreshEditor() runs before show() is entered, so show() reads the TestProgram as that call
    // left it.
    show(refreshEditor(station_, measure_));
}

void ProgramTab::show(const EditorView& v) {
    channelGroup_->setVisible(v.channelGroupVisible);
    for (int c = 0; c < kChannels; ++c) {
        QRadioButton* r = channels_[static_cast<std::size_t>(c)];
        r->setVisible(v.channelVisible[static_cast<std::size_t>(c)]);
        r->setEnabled(v.channelsEnabled);
        setChecked(r, c == v.selectedChannel);
    }
    schemeGroup_->setVisible(v.schemeGroupVisible);
    // Qt refuses to uncheck the checked button of an exclusive pair, but checking the other one
    // unchecks it. When the choice moves from master to slave, the first call therefore has no
    // effect and the second makes the switch.
    setChecked(master_, v.masterChecked);
    setChecked(slave_, !v.masterChecked);
    master_->setEnabled(v.masterEnabled);
    slave_->setEnabled(v.slaveEnabled);

    const TestProgram& p = station_.editor.controls;
    for (std::size_t s = 0; s < rows_.size(); ++s) rows_[s]->show(p.steps[s], v.rows[s]);
    showFields(v);
}

// The values come from the TestProgram, while the marks and enabled states come from the view
// computed from the station.
void ProgramTab::showFields(const EditorView& v) {
    const TestProgram& p = station_.editor.controls;
    setText(cycles_, p.cyclesText);
    setText(uMin_, p.uMinText);
    setText(uMax_, p.uMaxText);
    setText(iChMax_, p.iChMaxText);
    setIndex(iChMaxUnit_, p.iChMaxUnit);
    setText(iDchMax_, p.iDchMaxText);
    setIndex(iDchMaxUnit_, p.iDchMaxUnit);
    setText(du_, p.duText);
    setIndex(duUnit_, p.duUnit);
    setText(objectName_, p.objectName);
    setIndex(dataPeriod_, p.dataPeriod);
    setChecked(cycleFileOn_, p.cycleFileOn);
    setIndex(cycleFileMode_, p.cycleFileMode);
    setIndex(saveEvery_, p.saveEvery);
    setChecked(saveLog_, p.saveLog);
    setIndex(timeFormat_, p.timeFormat);
    setChecked(protectionOff_, station_.editor.protectionOff);

    setMark(cycles_, v.marks.cycles);
    setMark(uMin_, v.marks.uMin);
    setMark(uMax_, v.marks.uMax);
    setMark(iChMax_, v.marks.iChMax);
    setMark(iDchMax_, v.marks.iDchMax);
    setMark(du_, v.marks.du);

    // The load button is switched together with the fields. Copying, saving and starting have
    // conditions of their own in the view, so they are set separately below. The list type is
    // spelled out because the pointers are of different classes.
    for (QWidget* w :
         std::initializer_list<QWidget*>{cycles_, load_, uMin_, uMax_, iChMax_, iChMaxUnit_,
                                         iDchMax_, iDchMaxUnit_, du_, duUnit_, dataPeriod_,
                                         objectName_, cycleFileOn_, cycleFileMode_, saveEvery_,
                                         saveLog_, timeFormat_, chooseFile_, protectionOff_}) {
        w->setEnabled(v.programFieldsEnabled);
    }
    likePrevious_->setEnabled(v.likePreviousEnabled);
    save_->setEnabled(v.saveEnabled);
    start_->setEnabled(v.startEnabled);
    setText(rawFile_, v.rawFileLabel);
    setText(clkFile_, v.clkFileLabel);
    setText(programFile_, v.programFileLabel);
}

// The action runs to its end before the callback, so the window refreshes from the new state. It
// also runs before this returns, which lets callers capture their locals by reference.
void ProgramTab::command(const std::function<void()>& action) {
    action();
    afterCommand_();
}

void ProgramTab::selectChannel(int channel) {
    // The vez:: prefix is needed because the member of the same name would otherwise hide the
    // station's function.
    command([&] { vez::selectChannel(station_, channel, measure_); });
}

void ProgramTab::chooseScheme(bool master) {
    command([&] { vez::chooseScheme(station_, master, measure_); });
}

void ProgramTab::likePrevious() {
    // The question is asked first and the answer passed on. A refusal still runs the command and
    // the callback, so handling it is up to copyPreviousProgram().
    const bool ok = dialogs_.confirm(page_, kLikePreviousQuestion);
    command([&] { copyPreviousProgram(station_, ok, measure_); });
}

void ProgramTab::loadProgram() {
    const auto path = dialogs_.openFile(page_, {kProgramLoadTitle, kProgramFilter, "prg"});
    // A cancelled dialog ends here, with neither the command nor the window's refresh.
    if (!path) return;
    command([&] { loadProgramFile(station_, *path, measure_); });
}

void ProgramTab::saveProgram() {
    const auto path = dialogs_.saveFile(page_, {kProgramSaveTitle, kProgramFilter, "prg"});
    if (!path) return;
    command([&] { saveProgramFile(station_, *path, measure_); });
}

void ProgramTab::chooseResultFile() {
    const auto path = dialogs_.saveFile(page_, {kResultFileTitle, kResultFileFilter, "txt"});
    // Unlike loading and saving a program, a cancelled dialog is not filtered out here: the empty
    // path goes on to the station's function.
    command([&] { vez::chooseResultFile(station_, path); });
}

void ProgramTab::start() {
    // Nothing is gathered from the widgets, since each edit has already reached the TestProgram.
    // The time text is taken at the click and handed in.
    command([&] { startTest(station_, currentDateTimeText()); });
}

}  // namespace vez::ui
