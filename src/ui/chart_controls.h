#pragma once
// The controls both chart tabs share: the 16 rows of " Выбор данных " (source list,
// marker list, colour swatches), the 14 scale fields, the background and grid swatches
// and the bitmap export.

#include <QCheckBox>
#include <QComboBox>
#include <QString>
#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/station.h"
#include "core/window_layout.h"
#include "recording/chart_axes.h"

class QGroupBox;
class QLineEdit;
class QWidget;

namespace vez::ui {

class ChartPlot;
class ColourSwatch;
class Dialogs;

inline constexpr int kChartRowPitch = 21;
// The scale group below the chart reaches the bottom of the page.
inline constexpr int kLowerGroupHeight = 50;
inline constexpr int kRowsGroupHeight = 372;

struct ChartRow {
    QComboBox* source = nullptr;
    QComboBox* marker = nullptr;
    std::vector<ColourSwatch*> swatches;
};
using ChartRows = std::array<ChartRow, kChartRows>;

struct ChartRowNames {
    const char* source;  // numbered 01..16
    const char* marker;
    const char* swatch;  // numbered by row, then the swatch's letter
};

// Rows in `group` from y = top; `swatches` are the captions above the swatch columns.
// The handlers get the row and the chosen entry or the swatch index.
ChartRows buildChartRows(QGroupBox* group, int top, const ChartRowNames& names,
                         const std::vector<std::string_view>& swatches,
                         const std::function<void(int row, int entry)>& sourceChosen,
                         const std::function<void(int row, int entry)>& markerChosen,
                         const std::function<void(int row, int swatch)>& swatchClicked);

// Refills the source lists whose entries differ from `items` and shows the sources.
void showChartSources(ChartRows& rows, const std::vector<std::string>& items,
                      const std::array<int, kChartRows>& sources);

// One line under the chart: per quantity its caption, the minimum and the maximum.
class ScaleFields {
public:
    // `names` are minimum then maximum per quantity, as the scale texts are stored.
    ScaleFields(QGroupBox* group, const std::array<const char*, 14>& names,
                const std::array<std::string_view, 7>& captions,
                std::array<std::string, 14>& texts, std::function<void()> edited);
    // Texts from the station, and the marks of the fields that do not read.
    void show(const ChartScales& scales);

private:
    std::array<QLineEdit*, 14> fields_{};
    std::array<std::string, 14>& texts_;
};

// The groups of a chart tab: the chart with the scale line below it on the left; on the
// right the data rows, the options and the stored files, whose rows scroll.
class ChartFrame {
public:
    // `id` is "Rw" or "Ck" in the groups' names.
    ChartFrame(QWidget* page, const char* id, int columnWidth, int optionsHeight,
               std::string_view storedTitle, int storedRowsHeight);
    void place(const WindowLayout::Chart& chart);

    QGroupBox* chart;
    QGroupBox* rows;
    QGroupBox* options;
    QGroupBox* scale;
    QGroupBox* stored;
    QWidget* storedRows;

private:
    QWidget* storedArea_;
};

void fillChoices(QComboBox* combo, const std::vector<std::string_view>& items);

// A list or a check box that sets an option of the tab and reports the change.
template <class Options>
void bindChoice(QComboBox* combo, Options& options, int Options::*field,
                std::function<void()> changed) {
    QObject::connect(combo, &QComboBox::activated, [&options, field, changed](int index) {
        options.*field = index;
        changed();
    });
}
template <class Options>
void bindFlag(QCheckBox* box, Options& options, bool Options::*field,
              std::function<void()> changed) {
    QObject::connect(box, &QCheckBox::clicked, [&options, field, changed](bool checked) {
        options.*field = checked;
        changed();
    });
}

// "Фон:" and "Сетка:" with their swatches from x on one line; a chosen colour is stored
// in `background` or `grid` and reported.
struct ChartColours {
    ColourSwatch* background;
    ColourSwatch* grid;
};
ChartColours buildChartColours(QGroupBox* group, const char* id, int x, int y, int& background,
                               int& grid, Dialogs& dialogs, std::function<void()> changed);

// Asks for a colour starting from `colour`; true when one was chosen.
bool chooseChartColour(QWidget* parent, Dialogs& dialogs, int& colour);

// ".bmp": a file chosen in the save dialog gets the chart as a bitmap.
void saveChartBitmap(QWidget* parent, Dialogs& dialogs, ChartPlot& plot, Station& station);

}  // namespace vez::ui
