#pragma once
// The fixed columns of RAW and CLK lines. Recording reads figures back from the
// lines it wrote and the history loader reads stored files by the same positions,
// so these offsets are an interface, not just a layout.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vez {

// Byte offset and width of a column; data lines are plain ASCII.
struct Column {
    std::size_t pos;
    std::size_t len;
};

inline constexpr Column kCycleColumn{0, 7};
inline constexpr Column kStepColumn{7, 3};
inline constexpr Column kModeColumn{10, 3};
inline constexpr Column kTimeColumn{13, 9};
// Each numeric column includes its leading blank.
inline constexpr Column kVoltageColumn{22, 7};
inline constexpr Column kCurrentColumn{29, 8};
inline constexpr Column kEsrColumn{37, 7};
inline constexpr Column kChargeColumn{44, 9};
inline constexpr Column kEnergyColumn{53, 9};
// CLK: the cycle line marker and the nine figures after Ue and Ie.
inline constexpr Column kGeneralMarkColumn{7, 6};
// ESRa, Q, E, C, ESRc, ESRd, Ilk, EFq, EFe.
inline constexpr std::array<Column, 9> kClkFigureColumns = {
    {{37, 7}, {44, 9}, {53, 9}, {62, 8}, {70, 7}, {77, 7}, {84, 8}, {92, 6}, {98, 6}}};
inline constexpr std::string_view kGeneralMark = "  GNRL";
inline constexpr std::string_view kHeaderCycleText = "  Cycle";

// The part of the line under the column; shorter when the line is short.
std::string_view columnText(std::string_view line, Column column);

// A column that holds one decimal number and nothing else but blanks.
std::optional<double> readNumber(std::string_view line, Column column);
// A column that holds one integer (optionally negative) and nothing else but blanks.
std::optional<long long> readInteger(std::string_view line, Column column);

// A column header line ("  Cycle ...") detects no step or cycle change.
inline bool isColumnHeader(std::string_view line) {
    return columnText(line, kCycleColumn) == kHeaderCycleText;
}

// Three letters for a point's mode code; "???" for a code without one.
std::string_view modeMnemonic(std::uint8_t mode);

// Column headers by time format index (0 "с" .. 4 "ЧЧ:ММ:СС").
std::string_view rawColumnHeader(int timeFormat);
std::string_view clkColumnHeader(int timeFormat);

}  // namespace vez
