#pragma once
// The "Результаты" tab as a view model: which result view shows and which of
// the 32 view choices are offered.

#include <array>
#include <string_view>

#include "core/station.h"

namespace vez {

inline constexpr std::string_view kRawViewHeading =
    "  Cycle  Step     Time    U,V    I,mA  ESR,R    Q,mAh    E,mWh";
inline constexpr std::string_view kClkViewHeading =
    "  Cycle  Step Duration   Ue,V   Ie,mA ESRa,R    Q,mAh    E,mWh     C,F ESRc,R ESRd,R  Ilk,mA "
    "EFq,% EFe,%";

struct ResultsTabView {
    std::array<bool, kRawViews> choiceVisible{};  // RadioBRsltGrp01..32
    int chosen = 0;                               // the checked choice, 0..31
    int rawView = 0;                              // the one RAW view shown
    int clkView = 0;                              // the CLK view shown; -1 for none
};

// Captions of the choices: "К1".."К8", "Ф1".."Ф8", "16".."31".
std::string choiceCaption(int choice);

ResultsTabView resultsTabView(const Station& station);

// A click on choice 0..31; schedules the settings save.
void chooseResultView(Station& station, int choice);

}  // namespace vez
