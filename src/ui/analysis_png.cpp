#include "ui/analysis_png.h"

#include <qcustomplot.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <cerrno>
#include <memory>

#include "ui/analysis_plot.h"
#include "ui/number_format.h"

namespace vez::ui {
namespace {

constexpr int kWidth = 1000, kHeight = 600;

// Qt wants a runtime directory when it starts and warns on the terminal when none is named;
// a command run from a script or a service often has none. The one Qt would fall back to,
// made private beforehand, keeps the terminal for the command's own output.
void nameRuntimeDirectory() {
    if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) return;
    const QByteArray dir = QDir::tempPath().toUtf8() + "/runtime-" +
                           QByteArray::number(static_cast<qulonglong>(::getuid()));
    if (::mkdir(dir.constData(), 0700) == 0 || errno == EEXIST) qputenv("XDG_RUNTIME_DIR", dir);
}

}  // namespace

AnalysisPngs writeAnalysisPngs(const analysis::TestAnalysis& analysis,
                               const std::vector<long long>& cycles, const std::string& stem) {
    static int argc = 3;
    static char name[] = "vezctl", platform[] = "-platform", offscreen[] = "offscreen";
    static char* argv[] = {name, platform, offscreen, nullptr};
    std::unique_ptr<QApplication> app;
    if (!QApplication::instance()) {
        nameRuntimeDirectory();
        app = std::make_unique<QApplication>(argc, argv);
    }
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
