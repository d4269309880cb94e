/*
 * Ties the controls of the per-cycle chart to station_.cycleChart, which holds the options; the
 * widgets only mirror it. A user's change is written to the station first, then the affected
 * groups are marked, and optionChanged() requests a save, redraws and reports. rebuild() turns the
 * station and state_ into a figure and copies that into the plot. refresh() runs the other way,
 * from station to widgets, and also starts the refresh timer, which every rebuild() stops again.
 */
#include "ui/cycle_chart_tab.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include "core/settings_file.h"
#include "recording/chart_commands.h"
#include "recording/chart_sources.h"
#include "recording/history.h"
#include "ui/analysis_dialog.h"
#include "ui/chart_plot.h"
#include "ui/colour_swatch.h"
#include "ui/dialogs.h"
#include "ui/widgets.h"

namespace vez::ui {
namespace {

constexpr int kRightColumn = 222;
// Stored file k sits at y = 20 * (k - 1), so file 3 is at 40; buttons 19 px high leave one pixel
// between rows.
constexpr int kStoredPitch = 20;

}  // namespace

// The handlers capture this and references into the station, so both must outlive the widgets on
// the page. No option values are shown yet: refresh() fills the controls in.
CycleChartTab::CycleChartTab(QWidget* page, Station& station, Dialogs& dialogs,
                             QTimer* refreshTimer, std::function<void()> afterCommand)
    : station_(station),
      dialogs_(dialogs),
      refreshTimer_(refreshTimer),
      afterCommand_(std::move(afterCommand)),
      page_(page),
      frame_(page, "Ck", kRightColumn, 146, " Выбор сохраненных файлов CLK ",
             kStoredPitch * kFileSlots) {
    plot_ = std::make_unique<ChartPlot>(frame_.chart, "ChartCk", kChartRows);
    plot_->setTitle(qs(" Графики изменения параметров Объектов в зависимости от числа циклов "
                       "заряда-разряда "));
    rows_ = buildChartRows(
        frame_.rows, 34, {"ComboBChrtCkSrc", "ComboBChrtCkPntsTp", "PanelChrtCk"}, {"Л", "П"},
        [this](int g, int entry) {
            // Only this row's group is marked, after its new source is stored; options that
            // concern all rows go through reloadAll() instead.
            station_.cycleChart.rows[static_cast<std::size_t>(g)].source = entry;
            markCycleChartGroup(station_, g);
            optionChanged();
        },
        [this](int g, int entry) {
            station_.cycleChart.pointStyles[static_cast<std::size_t>(g)] = entry;
            markCycleChartGroup(station_, g);
            optionChanged();
        },
        [this](int g, int k) {
            CycleChartRow& row = station_.cycleChart.rows[static_cast<std::size_t>(g)];
            // The dialog writes straight into the station through the reference. A colour alters
            // no points, so no group is marked, and a cancelled choice neither saves nor redraws.
            if (chooseChartColour(page_, dialogs_, k == 0 ? row.leftColour : row.rightColour)) {
                optionChanged();
            }
        });
    buildOptions(frame_.options);
    // Names 2k and 2k + 1 are the minimum and maximum of caption k: "Q,мАч" is caption 1 and owns
    // names 2 and 3. The three lists must keep the same order.
    scales_ = std::make_unique<ScaleFields>(
        frame_.scale,
        std::array<const char*, 14>{"EditChrtCkESRMn", "EditChrtCkESRMx", "EditChrtCkQMn",
                                    "EditChrtCkQMx", "EditChrtCkEMn", "EditChrtCkEMx",
                                    "EditChrtCkCMn", "EditChrtCkCMx", "EditChrtCkIlkMn",
                                    "EditChrtCkIlkMx", "EditChrtCkEFqMn", "EditChrtCkEFqMx",
                                    "EditChrtCkEFeMn", "EditChrtCkEFeMx"},
        std::array<std::string_view, 7>{"ESR,Ом", "Q,мАч", "E,мВтч", "C,Ф", "Ilk,мА", "EFq,%",
                                        "EFe,%"},
        station_.cycleChart.scaleTexts, [this] { optionChanged(); });
    // The analysis of a whole test opens from where the scale line ends.
    const QWidget* lastScale = frame_.scale->findChild<QWidget*>("EditChrtCkEFeMx");
    // The field is found by object name, so the scale fields must already exist and the name must
    // match the last one in their list. right() is the field's last pixel column, so + 12 leaves
    // 11 px free.
    QPushButton* analysis = button(frame_.scale, "BtnChartAnDqDv", "dQ/dV...",
                                   lastScale->geometry().right() + 12, 19, 64, 23);
    QObject::connect(analysis, &QPushButton::clicked, [this] {
        auto* dialog = new AnalysisDialog(page_, station_, dialogs_, afterCommand_);
        // show() returns at once and no pointer is kept, so the dialog has to delete itself when
        // closed.
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->show();
    });
    buildStoredRows();
}

// Defined here because the header only forward-declares ChartPlot, and unique_ptr needs the
// complete type to delete it.
CycleChartTab::~CycleChartTab() = default;

void CycleChartTab::buildOptions(QGroupBox* g) {
    CycleChartOptions& o = station_.cycleChart;
    const auto reload = [this] { reloadAll(); };
    label(g, "", "Л:", 6, 20, 14);
    left_ = comboBox(g, "ComboBChrtCkPrmL", 22, 18, 70);
    label(g, "", "П:", 104, 20, 14);
    right_ = comboBox(g, "ComboBChrtCkPrmR", 120, 18, 70);
    for (QComboBox* c : {left_, right_}) fillChoices(c, cycleQuantityItems());
    hide0_ = checkBox(g, "CheckB_Clk0Hd", "Скрть Ц0", 6, 44, 90);
    hide1_ = checkBox(g, "CheckB_Clk1Hd", "Скрть Ц1", 104, 44, 90);
    minusQE_ = checkBox(g, "CheckBmQmE", "-Q -E", 6, 68, 90);
    points_ = comboBox(g, "ComboBCkDt", 104, 66, 86);
    fillChoices(points_, cyclePointLimitItems());
    // These bindings listen to activated and clicked, which Qt emits for user actions only, so
    // refresh() can set the same controls without causing a reload.
    bindChoice(left_, o, &CycleChartOptions::parameterLeft, reload);
    bindChoice(right_, o, &CycleChartOptions::parameterRight, reload);
    bindChoice(points_, o, &CycleChartOptions::pointCount, reload);
    bindFlag(hide0_, o, &CycleChartOptions::hideCycle0, reload);
    bindFlag(hide1_, o, &CycleChartOptions::hideCycle1, reload);
    bindFlag(minusQE_, o, &CycleChartOptions::minusQE, reload);
    colours_ = buildChartColours(g, "Ck", 6, 96, o.background, o.grid, dialogs_,
                                 [this] { optionChanged(); });

    QPushButton* bmp = button(g, "BtnChartAnBmp", ".bmp", 6, 118, 86, 23);
    QObject::connect(bmp, &QPushButton::clicked, [this] {
        saveChartBitmap(page_, dialogs_, *plot_, station_);
        afterCommand_();
    });
    QPushButton* clear = button(g, "Button_ChrtAnClr", "Очистить", 104, 118, 86, 23);
    QObject::connect(clear, &QPushButton::clicked, [this] {
        clearCycleChartViews(station_);
        rebuild();
        afterCommand_();
    });
}

void CycleChartTab::buildStoredRows() {
    QWidget* rowsWidget = frame_.storedRows;
    // Slots count from 1 in widget names and station calls, but slotNames_ counts from 0, hence k
    // - 1 below.
    for (int k = 1; k <= kFileSlots; ++k) {
        const int y = kStoredPitch * (k - 1);
        QPushButton* open = button(rowsWidget, numberedName("BttnHstAnFOpn", k).constData(),
                                   "Ф" + std::to_string(k) + "...", 0, y, 34, 19);
        QObject::connect(open, &QPushButton::clicked, [this, k] {
            openStoredClk(station_, k,
                          dialogs_.openFile(page_, {kStoredClkTitle, kStoredFileFilter, "txt"}));
            rebuild();
            afterCommand_();
        });
        slotNames_[static_cast<std::size_t>(k - 1)] =
            label(rowsWidget, numberedName("LblHstAnFNm", k).constData(), kNoStoredFile, 38,
                  y + 1, 162);
    }
}

void CycleChartTab::applyLayout(const WindowLayout& layout) {
    frame_.place(layout.cycleChart);
    plot_->widget()->setGeometry(2, 12, layout.cycleChart.chartWidth,
                                 layout.cycleChart.chartHeight);
}

void CycleChartTab::reloadAll() {
    // The marks must be set before optionChanged(), whose rebuild acts on them.
    markEveryCycleChartGroup(station_);
    optionChanged();
}

void CycleChartTab::optionChanged() {
    requestSettingsSave(station_);
    rebuild();
    afterCommand_();
}

// No option changed here, so unlike reloadAll() this neither requests a save nor reports a
// command.
void CycleChartTab::shown() {
    markEveryCycleChartGroup(station_);
    rebuild();
}

void CycleChartTab::refreshTick() {
    if (page_->isVisible()) {
        rebuild();
    } else {
        // rebuild() stops the timer in the other branch; here it must be done explicitly or a
        // repeating timer would keep firing. Nothing is lost by skipping the redraw, since shown()
        // marks every group.
        refreshTimer_->stop();
    }
}

void CycleChartTab::refresh() {
    std::array<int, kChartRows> sources{};
    for (std::size_t g = 0; g < sources.size(); ++g) sources[g] = station_.cycleChart.rows[g].source;
    showChartSources(rows_, chartSourceItems(station_.device.deviceType), sources);
    for (std::size_t g = 0; g < rows_.size(); ++g) {
        setIndex(rows_[g].marker, station_.cycleChart.pointStyles[g]);
        rows_[g].swatches[0]->setColour(station_.cycleChart.rows[g].leftColour);
        rows_[g].swatches[1]->setColour(station_.cycleChart.rows[g].rightColour);
    }
    setIndex(left_, station_.cycleChart.parameterLeft);
    setIndex(right_, station_.cycleChart.parameterRight);
    setIndex(points_, station_.cycleChart.pointCount);
    setChecked(hide0_, station_.cycleChart.hideCycle0);
    setChecked(hide1_, station_.cycleChart.hideCycle1);
    setChecked(minusQE_, station_.cycleChart.minusQE);
    colours_.background->setColour(station_.cycleChart.background);
    colours_.grid->setColour(station_.cycleChart.grid);
    scales_->show(cycleChartScales(station_.cycleChart));
    const TextMeasure measure = labelMeasure();
    for (int k = 1; k <= kFileSlots; ++k) {
        setText(slotNames_[static_cast<std::size_t>(k - 1)], storedClkRowName(station_, k, measure));
    }

    // The schedule is told whether the timer runs, because start() on an active QTimer begins the
    // 1000 ms wait again. If a rebuild is also pending below, it stops the timer just started.
    if (schedule_.timerStart(station_, refreshTimer_->isActive())) refreshTimer_->start(1000);
    // The start command and the stored files ask for a redraw at once.
    if (station_.views.cycleChartRebuild) rebuild();
}

void CycleChartTab::rebuild() {
    refreshTimer_->stop();
    // Without a figure the plot keeps what it last drew, though the timer has already been
    // stopped.
    const auto figure = rebuildCycleChart(station_, state_);
    if (!figure) return;
    // Colours go first: setStyle() and setSeries() fill the markers with the plot's current
    // background, so a later call would leave them in the previous one.
    plot_->setColours(figure->background, figure->grid);
    plot_->setAxes(figure->left, figure->right, figure->bottom);
    for (int g = 0; g < kChartRows; ++g) {
        const CycleChartGroup& group = state_.groups[static_cast<std::size_t>(g)];
        // Group 3 feeds series 6 (left) and 7 (right). Points are copied only for reloaded groups,
        // and state_ keeps its own; the others just get their style, which is how a new colour
        // reaches them.
        if (figure->reloaded[static_cast<std::size_t>(g)]) {
            plot_->setSeries(2 * g, group.left);
            plot_->setSeries(2 * g + 1, group.right);
        } else {
            plot_->setStyle(2 * g, group.left.style);
            plot_->setStyle(2 * g + 1, group.right.style);
        }
    }
    // Comes last because the visible points are chosen for the axes and series set above.
    plot_->replot();
}

}  // namespace vez::ui
