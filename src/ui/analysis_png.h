#pragma once
// The analysis charts as PNG files, drawn offscreen, for programs without a window. The
// interface holds no Qt type, so a command-line program includes it without Qt.

#include <string>
#include <vector>

#include "analysis/test_analysis.h"

namespace vez::ui {

struct AnalysisPngs {
    std::string trends, dqdv;  // STEM-cycles.png and STEM-dqdv.png
    bool trendsWritten = false, dqdvWritten = false;
};

// Draws the cycle trends and the dQ/dV curves of `cycles` into STEM-cycles.png and
// STEM-dqdv.png. Starts an offscreen application when the process has none.
AnalysisPngs writeAnalysisPngs(const analysis::TestAnalysis& analysis,
                               const std::vector<long long>& cycles, const std::string& stem);

}  // namespace vez::ui
