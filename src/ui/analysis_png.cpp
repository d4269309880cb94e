#include "ui/analysis_png.h"

#include <qcustomplot.h>

#include <QApplication>
#include <memory>

#include "ui/analysis_plot.h"
#include "ui/number_format.h"

namespace vez::ui {
namespace {

constexpr int kWidth = 1000, kHeight = 600;

}  // namespace

AnalysisPngs writeAnalysisPngs(const analysis::TestAnalysis& analysis,
                               const std::vector<long long>& cycles, const std::string& stem) {
    static int argc = 3;
    static char name[] = "vezctl", platform[] = "-platform", offscreen[] = "offscreen";
    static char* argv[] = {name, platform, offscreen, nullptr};
    std::unique_ptr<QApplication> app;
    if (!QApplication::instance()) app = std::make_unique<QApplication>(argc, argv);
    pinNumberFormat();

    AnalysisPngs pngs{stem + "-cycles.png", stem + "-dqdv.png"};
    QCustomPlot plot;
    plot.setFont(QFont("DejaVu Sans", 9));
    drawCycleTrends(plot, analysis.cycles, PlotLanguage::English);
    pngs.trendsWritten = plot.savePng(QString::fromStdString(pngs.trends), kWidth, kHeight);
    drawDqDv(plot, analysis.curves, cycles, PlotLanguage::English);
    pngs.dqdvWritten = plot.savePng(QString::fromStdString(pngs.dqdv), kWidth, kHeight);
    return pngs;
}

}  // namespace vez::ui
