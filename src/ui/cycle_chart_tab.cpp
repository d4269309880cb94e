#include "ui/cycle_chart_tab.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>

#include "core/settings_file.h"
#include "recording/chart_commands.h"
#include "recording/chart_sources.h"
#include "recording/history.h"
#include "ui/chart_plot.h"
#include "ui/colour_swatch.h"
#include "ui/dialogs.h"
#include "ui/widgets.h"

namespace vez::ui {
namespace {

constexpr int kRightColumn = 222;
constexpr int kOptionsTop = 376;
constexpr int kStoredTop = 500;
constexpr int kStoredPitch = 20;

void fill(QComboBox* combo, const std::vector<std::string_view>& items) {
    for (std::string_view item : items) combo->addItem(qs(item));
}

}  // namespace

CycleChartTab::CycleChartTab(QWidget* page, Station& station, Dialogs& dialogs,
                             QTimer* refreshTimer, std::function<void()> afterCommand)
    : station_(station),
      dialogs_(dialogs),
      refreshTimer_(refreshTimer),
      afterCommand_(std::move(afterCommand)),
      page_(page) {
    chartGroup_ = groupBox(page, "GroupBxChrtCk", "", 0, 0, 900, 560);
    plot_ = std::make_unique<ChartPlot>(chartGroup_, "ChartCk", kChartRows);
    plot_->setTitle(qs(" Графики изменения параметров Объектов в зависимости от числа циклов "
                       "заряда-разряда "));

    rowsGroup_ = groupBox(page, "GroupBxChrtCkSlct", " Выбор данных ", 0, 0, kRightColumn - 6, 372);
    rows_ = buildChartRows(
        rowsGroup_, 34, {"ComboBChrtCkSrc", "ComboBChrtCkPntsTp", "PanelChrtCk"}, {"Л", "П"},
        [this](int g, int entry) {
            station_.cycleChart.rows[static_cast<std::size_t>(g)].source = entry;
            station_.views.cycleChartReload[static_cast<std::size_t>(g)] = true;
            optionChanged();
        },
        [this](int g, int entry) {
            station_.cycleChart.pointStyles[static_cast<std::size_t>(g)] = entry;
            station_.views.cycleChartReload[static_cast<std::size_t>(g)] = true;
            optionChanged();
        },
        [this](int g, int k) {
            CycleChartRow& row = station_.cycleChart.rows[static_cast<std::size_t>(g)];
            if (chooseChartColour(page_, dialogs_, k == 0 ? row.leftColour : row.rightColour)) {
                optionChanged();
            }
        });

    optionsGroup_ = groupBox(page, "GroupBxChrtCkSttng", " Настройка отображения ", 0,
                             kOptionsTop, kRightColumn - 6, 122);
    buildOptions(optionsGroup_);

    scaleGroup_ = groupBox(page, "GroupBxChrtCkScl", " Масштаб ", 0, 0, 900, kLowerGroupHeight);
    scales_ = std::make_unique<ScaleFields>(
        scaleGroup_,
        std::array<const char*, 14>{"EditChrtCkESRMn", "EditChrtCkESRMx", "EditChrtCkQMn",
                                    "EditChrtCkQMx", "EditChrtCkEMn", "EditChrtCkEMx",
                                    "EditChrtCkCMn", "EditChrtCkCMx", "EditChrtCkIlkMn",
                                    "EditChrtCkIlkMx", "EditChrtCkEFqMn", "EditChrtCkEFqMx",
                                    "EditChrtCkEFeMn", "EditChrtCkEFeMx"},
        std::array<std::string_view, 7>{"ESR,Ом", "Q,мАч", "E,мВтч", "C,Ф", "Ilk,мА", "EFq,%",
                                        "EFe,%"},
        station_.cycleChart.scaleTexts, [this] { optionChanged(); });

    storedGroup_ = groupBox(page, "GroupBxHstCk", " Выбор сохраненных файлов CLK ", 0,
                            kStoredTop, kRightColumn - 6, 140);
    buildStoredRows(storedGroup_);
}

CycleChartTab::~CycleChartTab() = default;

void CycleChartTab::buildOptions(QGroupBox* g) {
    label(g, "", "Л:", 6, 20, 14);
    left_ = comboBox(g, "ComboBChrtCkPrmL", 22, 18, 70);
    label(g, "", "П:", 104, 20, 14);
    right_ = comboBox(g, "ComboBChrtCkPrmR", 120, 18, 70);
    for (QComboBox* c : {left_, right_}) fill(c, cycleQuantityItems());
    hide0_ = checkBox(g, "CheckB_Clk0Hd", "Скрть Ц0", 6, 44, 90);
    hide1_ = checkBox(g, "CheckB_Clk1Hd", "Скрть Ц1", 104, 44, 90);
    minusQE_ = checkBox(g, "CheckBmQmE", "-Q -E", 6, 68, 90);
    points_ = comboBox(g, "ComboBCkDt", 104, 66, 86);
    fill(points_, cyclePointLimitItems());

    const auto choose = [this](QComboBox* combo, int CycleChartOptions::*field) {
        QObject::connect(combo, &QComboBox::activated, [this, field](int index) {
            station_.cycleChart.*field = index;
            reloadAll();
        });
    };
    choose(left_, &CycleChartOptions::parameterLeft);
    choose(right_, &CycleChartOptions::parameterRight);
    choose(points_, &CycleChartOptions::pointCount);
    const auto flag = [this](QCheckBox* box, bool CycleChartOptions::*field) {
        QObject::connect(box, &QCheckBox::clicked, [this, field](bool checked) {
            station_.cycleChart.*field = checked;
            reloadAll();
        });
    };
    flag(hide0_, &CycleChartOptions::hideCycle0);
    flag(hide1_, &CycleChartOptions::hideCycle1);
    flag(minusQE_, &CycleChartOptions::minusQE);

    const auto colour = [this](int CycleChartOptions::*field) {
        return [this, field] {
            if (chooseChartColour(page_, dialogs_, station_.cycleChart.*field)) optionChanged();
        };
    };
    label(g, "", "Фон:", 6, 96, 26);
    background_ = new ColourSwatch(g, "PanelChrtCkClrGnd", 32, 96, 18, 17,
                                   colour(&CycleChartOptions::background));
    label(g, "", "Сетка:", 54, 96, 34);
    grid_ = new ColourSwatch(g, "PanelChrtCkClrGrd", 88, 96, 18, 17,
                             colour(&CycleChartOptions::grid));

    QPushButton* bmp = button(g, "BtnChartAnBmp", ".bmp", 110, 92, 38, 23);
    QObject::connect(bmp, &QPushButton::clicked, [this] {
        saveChartBitmap(page_, dialogs_, *plot_, station_);
        afterCommand_();
    });
    QPushButton* clear = button(g, "Button_ChrtAnClr", "Очистить", 150, 92, 62, 23);
    QObject::connect(clear, &QPushButton::clicked, [this] {
        clearCycleChartViews(station_);
        rebuild();
        afterCommand_();
    });
}

void CycleChartTab::buildStoredRows(QGroupBox* g) {
    auto* area = new QScrollArea(g);
    area->setObjectName("ScrollBxHstCk");
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* rowsWidget = new QWidget;
    rowsWidget->resize(kRightColumn - 26, kStoredPitch * kFileSlots);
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
    area->setWidget(rowsWidget);
}

void CycleChartTab::applyLayout(const WindowLayout& layout) {
    const WindowLayout::Chart& c = layout.cycleChart;
    chartGroup_->resize(c.groupWidth, c.groupHeight);
    plot_->widget()->setGeometry(2, 12, c.chartWidth, c.chartHeight);
    const int right = c.groupWidth + 4;
    rowsGroup_->move(right, 0);
    optionsGroup_->move(right, kOptionsTop);
    storedGroup_->setGeometry(right, kStoredTop, storedGroup_->width(),
                              c.lowerGroupsTop + kLowerGroupHeight - kStoredTop);
    storedGroup_->findChild<QScrollArea*>()->setGeometry(4, 16, storedGroup_->width() - 6,
                                                         storedGroup_->height() - 18);
    scaleGroup_->setGeometry(0, c.lowerGroupsTop, c.groupWidth, kLowerGroupHeight);
}

void CycleChartTab::reloadAll() {
    station_.views.cycleChartReload.fill(true);
    optionChanged();
}

void CycleChartTab::optionChanged() {
    requestSettingsSave(station_);
    rebuild();
    afterCommand_();
}

void CycleChartTab::shown() {
    station_.views.cycleChartReload.fill(true);
    rebuild();
}

void CycleChartTab::refreshTick() {
    if (page_->isVisible()) {
        rebuild();
    } else {
        refreshTimer_->stop();
    }
}

void CycleChartTab::refresh() {
    fitChartSources(station_);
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
    background_->setColour(station_.cycleChart.background);
    grid_->setColour(station_.cycleChart.grid);
    scales_->show(cycleChartScales(station_.cycleChart));
    const TextMeasure measure = labelMeasure();
    for (int k = 1; k <= kFileSlots; ++k) {
        setText(slotNames_[static_cast<std::size_t>(k - 1)], storedClkRowName(station_, k, measure));
    }

    // Each cycle change (re)starts the refresh timer; the start command asks for a redraw.
    if (station_.views.cycleChartTimerStarts != timerStartsSeen_) {
        timerStartsSeen_ = station_.views.cycleChartTimerStarts;
        refreshTimer_->start(1000);
    }
    if (station_.views.cycleChartRebuild) rebuild();
}

void CycleChartTab::rebuild() {
    refreshTimer_->stop();
    const auto figure = rebuildCycleChart(station_, state_);
    if (!figure) return;
    plot_->setColours(figure->background, figure->grid);
    plot_->setAxes(figure->left, figure->right, figure->bottom);
    for (int g = 0; g < kChartRows; ++g) {
        const CycleChartGroup& group = state_.groups[static_cast<std::size_t>(g)];
        if (figure->reloaded[static_cast<std::size_t>(g)]) {
            plot_->setSeries(2 * g, group.left);
            plot_->setSeries(2 * g + 1, group.right);
        } else {
            plot_->setStyle(2 * g, group.left.style);
            plot_->setStyle(2 * g + 1, group.right.style);
        }
    }
    plot_->replot();
}

}  // namespace vez::ui
