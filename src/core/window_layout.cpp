/*
 * Computes the layout from the window's height and width alone: the page size first, then the
 * groups measured from the page's bottom edge, the step rows and both charts.
 */
#include "core/window_layout.h"

namespace vez {
namespace {

constexpr int kRowPitch = 22;

WindowLayout::Chart chartLayout(int pageHeight, int pageWidth, int widthLess) {
    WindowLayout::Chart c;
    c.groupHeight = pageHeight - 76;
    c.groupWidth = pageWidth - widthLess;
    c.chartHeight = c.groupHeight - 16;
    c.chartWidth = c.groupWidth - 5;
    c.lowerGroupsTop = pageHeight - 77;
    return c;
}

}  // namespace

int extraProgramRows(int programGroupHeight) {
    int rows = 0;
    // Counts whole rows of 22 above a group height of 270: a window height of 814 gives 270 and no
    // extra row, 836 gives 292 and one. A lower group also gives 0, so the base rows stay.
    for (int r = programGroupHeight - 270; r > kRowPitch - 1 && rows < kMaxExtraProgramRows;
         r -= kRowPitch) {
        ++rows;
    }
    return rows;
}

WindowLayout windowLayout(int height, int width) {
    WindowLayout l;
    l.panelTop = height - 153;
    l.pageHeight = height - 148;
    l.pageWidth = width - 17;

    l.saveGroupTop = l.pageHeight - 136;
    l.limitsGroupTop = l.pageHeight - 179;
    l.finalGroupTop = l.pageHeight - 269;
    l.programGroupHeight = l.pageHeight - 396;
    l.programButtonsTop = l.programGroupHeight - 28;
    l.programLabelsTop = l.programGroupHeight - 25;
    l.extraProgramRows = extraProgramRows(l.programGroupHeight);
    l.stepListHeight = (kBaseProgramRows + l.extraProgramRows) * kRowPitch;

    l.rawChart = chartLayout(l.pageHeight, l.pageWidth, 276);
    l.cycleChart = chartLayout(l.pageHeight, l.pageWidth, 222);
    l.resultViewHeight = l.pageHeight - 58;
    return l;
}

}  // namespace vez
