#pragma once
// The charts of a test's analysis on QCustomPlot: the cycle trends (capacity retention and
// both efficiencies against the cycle) and the dQ/dV curves of the steps of chosen cycles,
// charge drawn solid and discharge dashed in the cycle's colour. The dialog shows them; vezctl
// saves them as pictures.

#include <vector>

#include "analysis/test_analysis.h"

class QCustomPlot;

namespace vez::ui {

// The window speaks Russian, the terminal English.
enum class PlotLanguage { Russian, English };

void drawCycleTrends(QCustomPlot& plot, const std::vector<analysis::CycleFigures>& cycles,
                     PlotLanguage language);
void drawDqDv(QCustomPlot& plot, const std::vector<analysis::StepCurves>& curves,
              const std::vector<long long>& cycles, PlotLanguage language);

}  // namespace vez::ui
