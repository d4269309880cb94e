/*
 * Shows one test as a cycle table, dQ/dV curves and a list of file problems, and exports its CSV
 * files. Each way of picking a test or a step width ends in analyze(), which starts a reading on
 * another thread. A timer calls checkWork(), which collects finished readings and exports on the
 * window's thread; showAnalysis() then refills the widgets and drawCurves() plots the ticked
 * cycles. testPath_, analysis_ and both futures are touched only on the window's thread, since the
 * workers get copies of the path and options.
 */
#include "ui/analysis_dialog.h"

#include <qcustomplot.h>

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <filesystem>

#include "analysis/analysis_view.h"
#include "analysis/summary_table.h"
#include "recording/chart_commands.h"
#include "recording/chart_sources.h"
#include "ui/analysis_plot.h"
#include "ui/dialogs.h"
#include "ui/widgets.h"

namespace vez::ui {
namespace {

constexpr int kWorkCheckMs = 50;
constexpr const char* kNoTest = "Тест не выбран";
constexpr FileDialogTexts kCsvTexts{"Экспорт в CSV: папка и имя файла точек", "CSV (*.csv)", "csv"};

// Polls without blocking. valid() must come first, because waiting on a future with no state is
// undefined; after get() the future is invalid again, so a result is collected once.
template <class T>
bool ready(const std::future<T>& f) {
    return f.valid() && f.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

}  // namespace

AnalysisDialog::AnalysisDialog(QWidget* parent, Station& station, Dialogs& dialogs,
                               std::function<void()> afterCommand)
    : QDialog(parent),
      station_(station),
      dialogs_(dialogs),
      afterCommand_(std::move(afterCommand)) {
    setObjectName("DlgAnalysis");
    setWindowTitle(qs("Анализ теста: циклы и dQ/dV"));
    resize(1060, 700);

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(qs("Данные:")));
    source_ = new QComboBox;
    source_->setObjectName("ComboBAnSrc");
    for (const std::string& item : chartSourceItems(station.device.deviceType))
        source_->addItem(qs(item));
    top->addWidget(source_);
    auto* open = new QPushButton(qs("Файл..."));
    open->setObjectName("BtnAnFile");
    top->addWidget(open);
    test_ = new QLabel(qs(kNoTest));
    test_->setObjectName("LblAnTest");
    top->addWidget(test_, 1);
    top->addWidget(new QLabel(qs("Шаг dQ/dV:")));
    bin_ = new QComboBox;
    bin_->setObjectName("ComboBAnBin");
    // Entries keep the order of kBinMillivolts, because options() uses the chosen index to look
    // the width up in that same array.
    for (int mv : analysis::kBinMillivolts) bin_->addItem(qs(analysis::binItem(mv)));
    bin_->setCurrentIndex(analysis::kDefaultBinEntry);
    top->addWidget(bin_);
    export_ = new QPushButton(qs("Экспорт CSV..."));
    export_->setObjectName("BtnAnExport");
    top->addWidget(export_);

    table_ = new QTableWidget(0, static_cast<int>(analysis::kSummaryColumns.size()));
    table_->setObjectName("TableAnCycles");
    QStringList headings;
    for (const analysis::SummaryColumn& c : analysis::kSummaryColumns) headings << qs(c.russian);
    table_->setHorizontalHeaderLabels(headings);
    table_->verticalHeader()->setVisible(false);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    table_->horizontalHeader()->setMinimumSectionSize(70);
    table_->verticalHeader()->setDefaultSectionSize(20);

    cycles_ = new QListWidget;
    cycles_->setObjectName("ListAnCycles");
    cycles_->setMaximumWidth(110);
    plot_ = new QCustomPlot;
    plot_->setObjectName("ChartAnDqDv");
    auto* curves = new QHBoxLayout;
    auto* list = new QVBoxLayout;
    list->addWidget(new QLabel(qs("Циклы dQ/dV:")));
    list->addWidget(cycles_);
    curves->addLayout(list);
    curves->addWidget(plot_, 1);

    problems_ = new QLabel;
    problems_->setObjectName("LblAnProblems");
    problems_->setStyleSheet("color: #b00000");
    problems_->setWordWrap(true);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(table_, 2);
    layout->addLayout(curves, 3);
    layout->addWidget(problems_);

    // Enter in a list must not open a file dialog.
    for (QPushButton* b : {open, export_}) b->setAutoDefault(false);
    // activated fires only on a choice by the user, so setting the index in code does not start a
    // reading; that is why the constructor calls analyze() itself at the end.
    connect(source_, &QComboBox::activated, this,
            [this](int entry) { analyze(analysis::sourceTestPath(station_, entry)); });
    connect(open, &QPushButton::clicked, this, [this] {
        const auto path = dialogs_.openFile(this, {kStoredClkTitle, kStoredFileFilter, "txt"});
        if (path && !path->empty()) analyze(*path);
    });
    // The step width is part of the calculation, so a new one reads the same test again instead of
    // only redrawing.
    connect(bin_, &QComboBox::activated, this, [this] { analyze(testPath_); });
    connect(cycles_, &QListWidget::itemChanged, this, [this] { drawCurves(); });
    connect(export_, &QPushButton::clicked, this, [this] { exportCsv(); });
    auto* timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, [this] { checkWork(); });
    timer->start(kWorkCheckMs);

    const int initial = analysis::initialSource(station_);
    source_->setCurrentIndex(initial);
    analyze(analysis::sourceTestPath(station_, initial));
}

// Blocks until both workers have ended. A result not yet collected is dropped with its future, and
// no message is posted for it.
AnalysisDialog::~AnalysisDialog() {
    if (reading_.valid()) reading_.wait();
    if (exporting_.valid()) exporting_.wait();
}

analysis::AnalysisOptions AnalysisDialog::options() const {
    // currentIndex() is -1 when nothing is selected; it is raised to 0 before the cast, which
    // would otherwise turn it into a huge index.
    const auto entry = static_cast<std::size_t>(std::max(0, bin_->currentIndex()));
    // Dividing by 1000.0 keeps the fraction: an entry of 10 mV gives 0.01 V, where integer
    // division would give 0.
    return {.binVolts = analysis::kBinMillivolts.at(entry) / 1000.0};
}

// Clears the old figures before reading, so the window does not show one test's numbers under
// another's name. An empty path stops there, with the "no test" text in the label.
void AnalysisDialog::analyze(const std::string& path) {
    testPath_ = path;
    analysis_ = {};
    showAnalysis();
    if (path.empty()) return;
    // A reading under way is let finish; only the latest one is shown.
    if (reading_.valid()) reading_.wait();
    // Must follow showAnalysis(), which writes the test's name into the same label and does so
    // again when the reading is collected.
    test_->setText(qs(path + ": чтение..."));
    // options() is evaluated here, so the worker never touches the combo box. launch::async is
    // needed: a deferred task would never report ready to the timer's poll.
    reading_ = std::async(std::launch::async, [path, options = options()] {
        return analysis::analyzeTest(analysis::findTestFiles(path), options);
    });
}

// Takes whatever is finished and returns at once otherwise. An exception thrown in a worker comes
// out of get() here, on the window's thread.
void AnalysisDialog::checkWork() {
    if (ready(reading_)) {
        analysis_ = reading_.get();
        showAnalysis();
    }
    if (ready(exporting_)) {
        const analysis::ExportResult r = exporting_.get();
        export_->setEnabled(true);
        if (r.failed.empty()) {
            // Names the first file and counts the others: three files written give the first name
            // and "2". This relies on a result without a failed file listing at least one written
            // file, as size() - 1 would wrap on an empty list.
            station_.messages.post("  CSV-файлы записаны: " + r.written.front() + " и еще " +
                                   std::to_string(r.written.size() - 1) + ".");
        } else {
            station_.messages.post("  Не удалось записать файл " + r.failed + "!",
                                   MessageKind::Error);
        }
        afterCommand_();
    }
}

// After the waits each started future is ready, so a single checkWork() handles both without the
// event loop running.
void AnalysisDialog::awaitWork() {
    if (reading_.valid()) reading_.wait();
    if (exporting_.valid()) exporting_.wait();
    checkWork();
}

// Rebuilds the widgets from testPath_ and analysis_. It serves both to blank the window, when
// analysis_ has just been reset, and to show a finished reading.
void AnalysisDialog::showAnalysis() {
    const analysis::TestFiles files = analysis::findTestFiles(testPath_);
    test_->setText(qs(testPath_.empty() ? kNoTest : files.name));
    const std::vector<analysis::SummaryRow> rows = analysis::summaryRows(analysis_, true);
    table_->setRowCount(static_cast<int>(rows.size()));
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const analysis::SummaryRow& cells = rows[r];
        for (std::size_t c = 0; c < cells.size(); ++c) {
            auto* item = new QTableWidgetItem(qs(cells[c]));
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            table_->setItem(static_cast<int>(r), static_cast<int>(c), item);
        }
    }
    // Setting a check state on an item already in the list emits itemChanged, which would redraw
    // the curves for each cycle added. The signals stay blocked to the end, and one drawCurves()
    // does the work.
    const QSignalBlocker block(cycles_);
    cycles_->clear();
    const std::vector<long long> chosen = analysis::representativeCycles(analysis_);
    for (const long long cycle : analysis::curveCycles(analysis_.curves)) {
        auto* item = new QListWidgetItem(qs(std::to_string(cycle)), cycles_);
        item->setData(Qt::UserRole, static_cast<qlonglong>(cycle));
        // The refill discards the user's ticks and starts again from the representative cycles.
        const bool on = std::find(chosen.begin(), chosen.end(), cycle) != chosen.end();
        item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    }
    QString problems;
    for (const analysis::FileProblem& p : analysis_.problems) {
        problems += qs(analysis::problemText(p)) + "\n";
    }
    problems_->setText(problems.trimmed());
    // Stays off while an export runs: replacing a running std::async future would block the window
    // until the old one ended.
    export_->setEnabled(!files.parts.empty() && !exporting_.valid());
    drawCurves();
}

// Passes the ticked cycles in list order, and drawDqDv() colours by position in that list. With 1,
// 5 and 10 ticked, unticking 1 gives its colour to 5.
void AnalysisDialog::drawCurves() {
    std::vector<long long> chosen;
    for (int k = 0; k < cycles_->count(); ++k) {
        const QListWidgetItem* item = cycles_->item(k);
        if (item->checkState() == Qt::Checked)
            chosen.push_back(item->data(Qt::UserRole).toLongLong());
    }
    drawDqDv(*plot_, analysis_.curves, chosen, PlotLanguage::Russian);
    plot_->replot();
}

void AnalysisDialog::exportCsv() {
    const auto path = dialogs_.saveFile(this, kCsvTexts);
    if (!path || path->empty() || testPath_.empty()) return;
    // A bare file name has an empty parent path, which the worker turns into "." for the current
    // directory.
    const std::string dir = std::filesystem::path(*path).parent_path().string();
    export_->setEnabled(false);
    // Copies the path, so another test may be chosen during the export. The worker finds the
    // test's files again and does not use analysis_.
    exporting_ = std::async(std::launch::async, [test = testPath_, dir, options = options()] {
        return analysis::exportTestCsv(analysis::findTestFiles(test), dir.empty() ? "." : dir,
                                       options);
    });
}

}  // namespace vez::ui
