#pragma once
// The analysis of a whole test, opened from "Анализ": the cycle figures as a table, the
// dQ/dV curves of the cycles ticked in the list, the problems of the test's files, and the
// export of its CSV files. The test is a channel's or a stored-file row's, or any RAW part
// or CLK file chosen. Reading and export run beside the window's ticks, so that a long test
// never holds up the link; a timer shows what they give.

#include <QDialog>
#include <functional>
#include <future>
#include <string>

#include "analysis/csv_export.h"
#include "core/station.h"

class QComboBox;
class QCustomPlot;
class QLabel;
class QListWidget;
class QPushButton;
class QTableWidget;

namespace vez::ui {

class Dialogs;

class AnalysisDialog : public QDialog {
public:
    // `afterCommand` shows the messages the dialog queued.
    AnalysisDialog(QWidget* parent, Station& station, Dialogs& dialogs,
                   std::function<void()> afterCommand);
    ~AnalysisDialog() override;

    // Waits for the reading or export under way and shows what it gave.
    void awaitWork();

private:
    void analyze(const std::string& path);
    void checkWork();
    void showAnalysis();
    void drawCurves();
    void exportCsv();
    analysis::AnalysisOptions options() const;

    Station& station_;
    Dialogs& dialogs_;
    std::function<void()> afterCommand_;
    QComboBox* source_;
    QComboBox* bin_;
    QLabel* test_;
    QTableWidget* table_;
    QListWidget* cycles_;
    QCustomPlot* plot_;
    QLabel* problems_;
    QPushButton* export_;
    std::string testPath_;
    analysis::TestAnalysis analysis_;
    std::future<analysis::TestAnalysis> reading_;
    std::future<analysis::ExportResult> exporting_;
};

}  // namespace vez::ui
