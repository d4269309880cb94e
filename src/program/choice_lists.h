#pragma once
// The entries of the editor's drop-down lists. A list index is what the edited
// form stores; these texts are what the operator sees and what the step texts quote.

#include <array>
#include <string_view>

namespace vez {

inline constexpr std::array<std::string_view, 17> kStepTypeNames = {
    "Нет",         "Заряд CC",    "Заряд CP",   "Дозаряд CV",  "Разряд CC",   "Разряд CP",
    "Разряд CR",   "Доразряд CV", "Релаксация", "Развертка U", "Развертка I", "Развертка P",
    "Развертка R", "Импульс I",   "Импульс P",  "Импульс R",   "Самописец U"};

inline constexpr std::array<std::string_view, 8> kCurrentRangeNames = {
    "2.5А", "500мА", "100мА", "20мА", "5мА", "1мА", "200мкА", "50мкА"};

inline constexpr std::array<std::string_view, 16> kEsrPeriodNames = {
    "Не измер.", "1с",    "2с",    "5с", "10с", "20с", "1мин", "2мин",
    "5мин",      "10мин", "20мин", "1ч", "2ч",  "5ч",  "10ч",  "1сут"};

// Shorter lists are prefixes: a group of channels gets the first 8 entries, a single
// channel 13, and a single channel with the analyzer's option 16.
inline constexpr std::array<std::string_view, 16> kEsrDurationNames = {
    "1мин",  "20с",  "10с",  "5с",   "2с",  "1с",  "500мс", "200мс",
    "100мс", "50мс", "20мс", "10мс", "5мс", "2мс", "1мс",   "1000Гц"};

inline constexpr std::array<std::string_view, 16> kDataPeriodNames = {
    "Все", "0.1с", "0.2с", "0.5с", "1с",    "2с",    "5с", "10с",
    "20с", "1мин", "2мин", "5мин", "10мин", "20мин", "1ч", "2ч"};

inline constexpr std::array<std::string_view, 13> kSaveEveryNames = {
    "1", "2", "5", "10", "20", "50", "100", "200", "500", "1000", "2000", "5000", "10000"};

inline constexpr std::array<std::string_view, 5> kTimeFormatNames = {"с", "мин", "ч", "сут",
                                                                     "ЧЧ:ММ:СС"};
inline constexpr std::array<std::string_view, 2> kCycleFileModeNames = {"По каждому шагу",
                                                                        "За цикл"};
// The limit selectors carry a Latin "A"; the step unit lists a Cyrillic "А".
inline constexpr std::array<std::string_view, 3> kLimitCurrentUnits = {"A", "мА", "мкА"};
inline constexpr std::array<std::string_view, 2> kDuUnits = {"В", "мВ"};

// Entry i of a list, or an empty text for an index outside it (a loaded file
// may carry any integer).
template <std::size_t N>
std::string_view entryOf(const std::array<std::string_view, N>& list, int i) {
    return i >= 0 && i < static_cast<int>(N) ? list[static_cast<std::size_t>(i)]
                                             : std::string_view{};
}

}  // namespace vez
