#pragma once
// The controls both chart tabs share: the 16 rows of " Выбор данных " (source list,
// marker list, colour swatches), the 14 scale fields, the background and grid swatches
// and the bitmap export.

#include <QString>
#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/station.h"
#include "recording/chart_axes.h"

class QComboBox;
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

// Asks for a colour starting from `colour`; true when one was chosen.
bool chooseChartColour(QWidget* parent, Dialogs& dialogs, int& colour);

// ".bmp": a file chosen in the save dialog gets the chart as a bitmap.
void saveChartBitmap(QWidget* parent, Dialogs& dialogs, ChartPlot& plot, Station& station);

}  // namespace vez::ui
