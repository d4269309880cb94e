#pragma once
// The commands of the chart tabs besides drawing: "Очистить" of both charts, the texts of
// the stored-file rows, and the titles and messages of their dialogs.

#include <string>

#include "core/station.h"
#include "program/text_format.h"

namespace vez {

inline constexpr const char* kChartBitmapTitle = "Выбор файла для сохранения графиков";
inline constexpr const char* kChartBitmapFilter = "Рисунок (*.bmp)";
inline constexpr const char* kChartBitmapFailed = "  Изображение графиков сохранить не удалось!";
inline constexpr const char* kStoredRawTitle = "Выбор файла для загрузки первичных данных \"RAW\"";
inline constexpr const char* kStoredClkTitle =
    "Выбор файла для загрузки результатов тестирования Объекта по циклам";
inline constexpr const char* kStoredFileFilter = "Результаты (*.txt)";
inline constexpr const char* kNoStoredFile = "Файл не выбран";

// Raw chart: the views of every connected idle channel and of every file slot, whose
// names and shown cycles are forgotten.
void clearRawChartViews(Station& station);
// Cycle chart: the same for the CLK views; their groups are marked for reloading.
void clearCycleChartViews(Station& station);

// The labels of stored-file row `slot` (1..8): the shown cycle ("?" for none) and the
// file name shortened to fit, "Файл не выбран" while the slot holds no file.
struct StoredRawRow {
    std::string cycle, name;
};
StoredRawRow storedRawRow(const Station& station, int slot, const TextMeasure& measure);
std::string storedClkRowName(const Station& station, int slot, const TextMeasure& measure);
// The CLK file stored-file slot `slot` (1..8) holds; empty while it holds none, as after a
// restart, when the settings still keep the name.
std::string heldClkFile(const Station& station, int slot);

}  // namespace vez
