/*
 * Shows the raw chart with its options, scales and stored-file slots, and decides when it is
 * redrawn. The controls write into the station's raw chart options and then call changed(), which
 * requests a settings save, redraws at once and runs the window's callback. In the other
 * direction, refresh() copies the options into the widgets and redraws only when the schedule says
 * it is due. Both paths meet in rebuild(), which has the figure computed from the station and
 * hands it to the plot, keeping the bottom axis and a cache for the next time.
 */
#include "ui/raw_chart_tab.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <qcustomplot.h>

#include "core/settings_file.h"
#include "recording/chart_commands.h"
#include "recording/chart_sources.h"
#include "recording/history.h"
#include "recording/raw_chart.h"
#include "ui/chart_plot.h"
#include "ui/colour_swatch.h"
#include "ui/dialogs.h"
#include "ui/widgets.h"

namespace vez::ui {
namespace {

constexpr int kRightColumn = 276;
// Each stored file takes two lines: its buttons and cycle, then its name.
constexpr int kStoredPitch = 36;

// Three parallel arrays share one index: the change in cycle, the button's text and the part of
// its object name. Index 2 gives -10, "<<" and "BB", so slot 1 has the button BttnHstRwBB1.
constexpr std::array<int, 8> kCycleSteps = {-1000, -100, -10, -1, 1, 10, 100, 1000};
constexpr std::array<const char*, 8> kStepTexts = {"<<<<", "<<<", "<<", "<", ">", ">>", ">>>", ">>>>"};
constexpr std::array<const char*, 8> kStepNames = {"BBBB", "BBB", "BB", "B", "F", "FF", "FFF", "FFFF"};

}  // namespace

RawChartTab::RawChartTab(QWidget* page, Station& station, Dialogs& dialogs,
                         std::function<void()> afterCommand, std::function<void()> servePoll)
    : station_(station),
      dialogs_(dialogs),
      afterCommand_(std::move(afterCommand)),
      page_(page),
      frame_(page, "Rw", kRightColumn, 98, " Выбор сохраненных файлов RAW ",
             kStoredPitch * kFileSlots),
      betweenGroups_(std::move(servePoll)) {
    // Made before the controls, because their callbacks lead to rebuild(), which draws on it.
    plot_ = std::make_unique<ChartPlot>(frame_.chart, "ChartRw", 2 * kChartRows);
    // The callbacks get the row g and either the chosen list entry or the colour's number k. They
    // store the entry's index, which refresh() later shows again.
    rows_ = buildChartRows(
        frame_.rows, 34, {"ComboBChrtRwSrc", "ComboBChrtRwPntsTp", "PanelChrtRw"},
        {"U", "I", "P", "R", "ESR", "Q", "E"},
        [this](int g, int entry) {
            station_.rawChart.rows[static_cast<std::size_t>(g)].source = entry;
            changed();
        },
        [this](int g, int entry) {
            station_.rawChart.pointStyles[static_cast<std::size_t>(g)] = entry;
            changed();
        },
        [this](int g, int k) {
            RawChartRow& row = station_.rawChart.rows[static_cast<std::size_t>(g)];
            // A settings save and a redraw follow only when this returns true.
            if (chooseChartColour(page_, dialogs_, row.colours[static_cast<std::size_t>(k)])) {
                changed();
            }
        });
    buildOptions(frame_.options);
    scales_ = std::make_unique<ScaleFields>(
        frame_.scale,
        std::array<const char*, 14>{"EditChrtRwUMn", "EditChrtRwUMx", "EditChrtRwIMn",
                                    "EditChrtRwIMx", "EditChrtRwPMn", "EditChrtRwPMx",
                                    "EditChrtRwRMn", "EditChrtRwRMx", "EditChrtRwESRMn",
                                    "EditChrtRwESRMx", "EditChrtRwQMn", "EditChrtRwQMx",
                                    "EditChrtRwEMn", "EditChrtRwEMx"},
        std::array<std::string_view, 7>{"U,В", "I,мА", "P,мВт", "R,кОм", "ESR,Ом", "Q,мАч",
                                        "E,мВтч"},
        station_.rawChart.scaleTexts, [this] { changed(); });
    buildStoredRows();
}

RawChartTab::~RawChartTab() = default;

void RawChartTab::buildOptions(QGroupBox* g) {
    RawChartOptions& o = station_.rawChart;
    // It captures only this, so a copy held by a connection outlives the function. The explicit
    // this-> is required because the local name hides the method.
    const auto changed = [this] { this->changed(); };
    pair_ = comboBox(g, "ComboBChrtRwPrmSlct", 6, 18, 120);
    fillChoices(pair_, rawPairItems());
    bindChoice(pair_, o, &RawChartOptions::parameter, changed);
    cycles_ = comboBox(g, "ComboBRwClkCnt", 132, 18, 124);
    fillChoices(cycles_, rawCycleModeItems());
    bindChoice(cycles_, o, &RawChartOptions::cycleCount, changed);
    points_ = comboBox(g, "ComboBRwDt", 6, 44, 120);
    fillChoices(points_, rawPointLimitItems());
    bindChoice(points_, o, &RawChartOptions::dataChoice, changed);
    colours_ = buildChartColours(g, "Rw", 134, 46, o.background, o.grid, dialogs_, changed);

    QPushButton* bmp = button(g, "BtnChrtRwBmp", ".bmp", 6, 70, 70, 23);
    // Saves the plot as last drawn, with no rebuild() first.
    QObject::connect(bmp, &QPushButton::clicked, [this] {
        saveChartBitmap(page_, dialogs_, *plot_, station_);
        afterCommand_();
    });
    QPushButton* clear = button(g, "Button_ChrtRwClr", "Очистить", 82, 70, 80, 23);
    // Clearing redraws at once but, unlike changed(), requests no settings save.
    QObject::connect(clear, &QPushButton::clicked, [this] {
        clearRawChartViews(station_);
        rebuild();
        afterCommand_();
    });
}

void RawChartTab::buildStoredRows() {
    label(frame_.stored, "LabelHstRwClk", "Цикл:", 222, 0, 40, 14);
    QWidget* rowsWidget = frame_.storedRows;
    QFont stepFont = rowsWidget->font();
    stepFont.setPointSize(7);
    for (int k = 1; k <= kFileSlots; ++k) {
        // Slots count from 1 and rows from 0: slot 3 has its buttons at y = 72 and its file name
        // 19 pixels lower, at 91.
        const int y = kStoredPitch * (k - 1);
        QPushButton* open = button(rowsWidget, numberedName("BttnHstRwFOpn", k).constData(),
                                   "Ф" + std::to_string(k) + "...", 0, y, 34, 19);
        QObject::connect(open, &QPushButton::clicked, [this, k] {
            // The dialog's result is passed on even when it is empty, and the redraw follows
            // either way.
            openStoredRaw(station_, k,
                          dialogs_.openFile(page_, {kStoredRawTitle, kStoredFileFilter, "txt"}));
            rebuild();
            afterCommand_();
        });
        for (std::size_t b = 0; b < kCycleSteps.size(); ++b) {
            const QByteArray name =
                QByteArray("BttnHstRw") + kStepNames[b] + QByteArray::number(k);
            // The eight buttons run from x = 36 in steps of 23. The last spans 197 to 220, just
            // short of the cycle label at 222.
            QPushButton* step = button(rowsWidget, name.constData(), kStepTexts[b],
                                       36 + 23 * static_cast<int>(b), y, 23, 19);
            step->setFont(stepFont);
            const int delta = kCycleSteps[b];
            QObject::connect(step, &QPushButton::clicked, [this, k, delta] {
                // stepCycle() takes a zero-based index in which the raw slots follow the first
                // kFileSlots entries, so raw slot 1 is index kFileSlots. The chart is redrawn only
                // on a true result, but the callback runs in either case.
                if (stepCycle(station_, kFileSlots + k - 1, delta)) rebuild();
                afterCommand_();
            });
        }
        const auto ki = static_cast<std::size_t>(k - 1);
        slotCycles_[ki] = label(rowsWidget, numberedName("LblHstRwClk", k).constData(), "?",
                                222, y + 1, 44);
        slotNames_[ki] = label(rowsWidget, numberedName("LblHstRwFNm", k).constData(),
                               kNoStoredFile, 2, y + 19, 250, 15);
    }
}

void RawChartTab::applyLayout(const WindowLayout& layout) {
    frame_.place(layout.rawChart);
    // Coordinates are relative to the chart frame, the plot's parent, so the plot has to be placed
    // separately from the frame itself.
    plot_->widget()->setGeometry(2, 12, layout.rawChart.chartWidth, layout.rawChart.chartHeight);
}

void RawChartTab::changed() {
    requestSettingsSave(station_);
    rebuild();
    afterCommand_();
}

// Only moves the schedule on. Drawing waits for refresh(), which asks the same schedule whether it
// is due.
void RawChartTab::holdOffTick() { schedule_.tick(); }

void RawChartTab::refresh() {
    std::array<int, kChartRows> sources{};
    for (std::size_t g = 0; g < sources.size(); ++g) sources[g] = station_.rawChart.rows[g].source;
    // The source list depends on the device type, so it is passed anew at each refresh along with
    // the chosen entries.
    showChartSources(rows_, chartSourceItems(station_.device.deviceType), sources);
    for (std::size_t g = 0; g < rows_.size(); ++g) {
        setIndex(rows_[g].marker, station_.rawChart.pointStyles[g]);
        for (std::size_t k = 0; k < rows_[g].swatches.size(); ++k) {
            rows_[g].swatches[k]->setColour(station_.rawChart.rows[g].colours[k]);
        }
    }
    setIndex(pair_, station_.rawChart.parameter);
    setIndex(cycles_, station_.rawChart.cycleCount);
    setIndex(points_, station_.rawChart.dataChoice);
    colours_.background->setColour(station_.rawChart.background);
    colours_.grid->setColour(station_.rawChart.grid);
    scales_->show(rawChartScales(station_.rawChart));

    const TextMeasure measure = labelMeasure();
    for (int k = 1; k <= kFileSlots; ++k) {
        const StoredRawRow row = storedRawRow(station_, k, measure);
        setText(slotCycles_[static_cast<std::size_t>(k - 1)], row.cycle);
        setText(slotNames_[static_cast<std::size_t>(k - 1)], row.name);
    }

    // Comes after the widgets are updated. The schedule is told whether the page is visible, a
    // test that redraws started by a control do not go through.
    if (schedule_.due(station_, page_->isVisible())) rebuild();
}

void RawChartTab::rebuild() {
    // The previous bottom axis goes in and the new one is stored for the next call. The window's
    // poll callback is passed both here and to replot(), so that it can be served during a long
    // redraw.
    RawChartFigure figure = rawChartFigure(station_, bottom_, cache_, betweenGroups_);
    bottom_ = figure.bottom;
    plot_->setTitle(qs(figure.title));
    plot_->setColours(figure.background, figure.grid);
    plot_->setAxes(figure.left, figure.right, figure.bottom);
    for (int s = 0; s < kRawChartSeries; ++s) {
        // The series are moved out to avoid copying their points, so figure.series must not be
        // read after this loop.
        plot_->setSeries(s, std::move(figure.series[static_cast<std::size_t>(s)]),
                         figure.againstTime);
    }
    plot_->replot(betweenGroups_);
    // Reported after the replot and for each rebuild, so redraws started by a control count in the
    // schedule as well as timed ones.
    schedule_.drawn();
}

}  // namespace vez::ui
