/*
 * Cuts fixed columns out of RAW and CLK lines, reads numbers from them, and supplies the mode
 * letters and header lines used when such lines are written or recognised. The readers share one
 * path: columnText takes the slice, trimmed drops the padding, and the number parser decides
 * whether a value is there.
 */
#include "recording/raw_columns.h"

#include <array>

#include "core/number_text.h"

namespace vez {
namespace {

// Strips blanks only, not tabs; a column of nothing but blanks becomes empty.
std::string_view trimmed(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

// An unknown format falls back to 0, which keeps the header tables from being indexed out of
// bounds.
int clampFormat(int timeFormat) { return timeFormat >= 0 && timeFormat <= 4 ? timeFormat : 0; }

}  // namespace

// The check is needed because substr throws when the position lies past the end. The result points
// into the caller's line and must not outlive it.
std::string_view columnText(std::string_view line, Column column) {
    if (column.pos >= line.size()) return {};
    return line.substr(column.pos, column.len);
}

// The fixed format takes plain decimals, without exponents. A short line yields empty text for the
// parser, not an error here.
std::optional<double> readNumber(std::string_view line, Column column) {
    return parseNumber(trimmed(columnText(line, column)), std::chars_format::fixed);
}

std::optional<long long> readInteger(std::string_view line, Column column) {
    return parseInteger(trimmed(columnText(line, column)));
}

std::string_view modeMnemonic(std::uint8_t mode) {
    struct Range {
        int from, to;
        std::string_view text;
    };
    // Bounds are inclusive and the ranges do not overlap, so their order is free: 26 gives "SNU",
    // 3 finds none. Each text must have exactly three letters to fill kModeColumn, or the columns
    // after it would shift.
    static constexpr std::array<Range, 40> kRanges = {{
        {0, 0, "INI"},     {1, 1, "IDL"},     {2, 2, "END"},     {5, 5, "ESR"},
        {10, 10, "CCC"},   {17, 17, "CCC"},   {12, 12, "CCP"},   {19, 19, "CCP"},
        {14, 14, "CCV"},   {22, 22, "CCV"},   {11, 11, "DCC"},   {16, 16, "DCC"},
        {13, 13, "DCP"},   {18, 18, "DCP"},   {20, 20, "DCR"},   {15, 15, "DCV"},
        {21, 21, "DCV"},   {23, 24, "RLX"},   {25, 28, "SNU"},   {29, 32, "SNI"},
        {33, 36, "SNP"},   {37, 37, "SNR"},   {38, 41, "IPI"},   {42, 45, "IPP"},
        {46, 46, "IPR"},   {47, 48, "LGU"},   {80, 135, "CLB"},  {140, 183, "VRF"},
        {200, 200, "OAL"}, {201, 201, "OUP"}, {202, 202, "OUN"}, {203, 203, "OVI"},
        {204, 204, "OVT"}, {210, 210, "PAL"}, {215, 215, "VAL"}, {220, 220, "ULL"},
        {221, 221, "UHL"}, {222, 222, "ICL"}, {223, 223, "IDL"}, {250, 250, "IAL"},
    }};
    if (mode == 255) return "MAL";
    for (const Range& r : kRanges) {
        if (mode >= r.from && mode <= r.to) return r.text;
    }
    return "???";
}

// The first seven characters mark the line as a header, and the label under kTimeColumn must
// differ between formats, since the line cache recognises the format by it.
std::string_view rawColumnHeader(int timeFormat) {
    static constexpr std::array<std::string_view, 5> kHeaders = {
        "  Cycle  Step   Time,s    U,V    I,mA  ESR,R    Q,mAh    E,mWh",
        "  Cycle  Step   Time,m    U,V    I,mA  ESR,R    Q,mAh    E,mWh",
        "  Cycle  Step   Time,h    U,V    I,mA  ESR,R    Q,mAh    E,mWh",
        "  Cycle  Step   Time,d    U,V    I,mA  ESR,R    Q,mAh    E,mWh",
        "  Cycle  Step     Time    U,V    I,mA  ESR,R    Q,mAh    E,mWh",
    };
    return kHeaders[static_cast<std::size_t>(clampFormat(timeFormat))];
}

// Up to the energy column the widths match the RAW header, so the same column constants read both.
// The trailing blanks of each first literal belong to the Ilk column.
std::string_view clkColumnHeader(int timeFormat) {
    static constexpr std::array<std::string_view, 5> kHeaders = {
        "  Cycle  Step    Drt,s   Ue,V   Ie,mA ESRa,R    Q,mAh    E,mWh     C,F ESRc,R ESRd,R  "
        "Ilk,mA EFq,% EFe,%",
        "  Cycle  Step    Drt,m   Ue,V   Ie,mA ESRa,R    Q,mAh    E,mWh     C,F ESRc,R ESRd,R  "
        "Ilk,mA EFq,% EFe,%",
        "  Cycle  Step    Drt,h   Ue,V   Ie,mA ESRa,R    Q,mAh    E,mWh     C,F ESRc,R ESRd,R  "
        "Ilk,mA EFq,% EFe,%",
        "  Cycle  Step    Drt,d   Ue,V   Ie,mA ESRa,R    Q,mAh    E,mWh     C,F ESRc,R ESRd,R  "
        "Ilk,mA EFq,% EFe,%",
        "  Cycle  Step Duration   Ue,V   Ie,mA ESRa,R    Q,mAh    E,mWh     C,F ESRc,R ESRd,R  "
        "Ilk,mA EFq,% EFe,%",
    };
    return kHeaders[static_cast<std::size_t>(clampFormat(timeFormat))];
}

}  // namespace vez
