/*
 * Runs a test through one analysis and writes its rows to all the CSV files side by side.
 * exportTestCsv opens a temporary file per kind and hands them to CsvRows, the sink that
 * analyzeTest feeds; the rows gather in each CsvOut and reach the disk through write(). A file
 * takes its final name in close(), which therefore has to come after the analysis has returned.
 */
#include "analysis/csv_export.h"

#include <array>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "analysis/csv_rows.h"
#include "analysis/csv_text.h"
#include "core/durable_io.h"

namespace vez::analysis {

void appendPointFields(std::string& row, const TestPoint& p, char separator) {
    appendInteger(row, p.cycle);
    row.push_back(separator);
    appendInteger(row, p.step);
    row.push_back(separator);
    row.append(p.mode);
    row.push_back(separator);
    appendDecimal(row, p.stepSeconds, kCsvSecondsDecimals);
    row.push_back(separator);
    appendDecimal(row, p.testSeconds, kCsvSecondsDecimals);
    struct Field {
        std::string_view text;
        int places;
        double value;
    };
    // The places bring the files' digits to SI units: a current text of "975.0000" moves three
    // places and is written as 0.9750000, while voltage and ESR keep their point.
    for (const Field& f : {Field{p.texts.voltage, 0, p.volts}, Field{p.texts.current, 3, p.amps},
                           Field{p.texts.esr, 0, p.ohms}, Field{p.texts.charge, 3, p.charge},
                           Field{p.texts.energy, 3, p.energy}}) {
        row.push_back(separator);
        // A group's object has no digits of its own in the files.
        if (f.text.empty()) {
            appendDecimal(row, f.value, kCsvFigureDecimals);
        } else {
            appendScaled(row, f.text, f.places);
        }
    }
}

namespace {

namespace fs = std::filesystem;

// A CSV file written beside its name, which it takes only once whole: an export that fails or
// is interrupted leaves an earlier one as it was.
class CsvFile : public CsvOut {
public:
    CsvFile(const std::string& path, CsvKind kind) : CsvOut(kind), path_(path), temp_(path + ".tmp") {
        // A failed open is not reported here: file_ stays null, write() refuses the rows and
        // close() returns false.
        file_.reset(std::fopen(temp_.c_str(), "wb"));
    }
    ~CsvFile() override {
        if (file_ || !closed_) std::remove(temp_.c_str());
    }
    bool close() {
        bool ok = flush() && file_;
        if (!file_) return false;
        ok = ok && std::fflush(file_.get()) == 0 && syncFileData(::fileno(file_.get()));
        // fclose stands left of the && so that it runs even after a failed step, and release()
        // keeps Closer from closing the stream a second time.
        ok = std::fclose(file_.release()) == 0 && ok;
        // The rename waits for every earlier step to succeed, so a partial file does not replace
        // an earlier export. The directory comes last because the new name is an entry in it.
        closed_ = ok && std::rename(temp_.c_str(), path_.c_str()) == 0 &&
                  syncDirectory(directoryOf(path_));
        return closed_;
    }
    const std::string& path() const { return path_; }

protected:
    bool write(std::string_view bytes) override {
        return file_ && std::fwrite(bytes.data(), 1, bytes.size(), file_.get()) == bytes.size();
    }

private:
    struct Closer {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    std::string path_, temp_;
    std::unique_ptr<std::FILE, Closer> file_;
    bool closed_ = false;
};

}  // namespace

ExportResult exportTestCsv(const TestFiles& files, const std::string& outDir,
                           const AnalysisOptions& options) {
    std::error_code error;
    fs::create_directories(outDir, error);
    // filename() drops any directory part of the test's name, so the files land directly in
    // outDir.
    const std::string stem = (fs::path(outDir) / fs::path(files.name).filename()).string();
    std::array<std::unique_ptr<CsvFile>, kCsvKinds> csv;
    std::array<CsvOut*, kCsvKinds> outs{};
    for (std::size_t k = 0; k < kCsvKinds; ++k) {
        const auto kind = static_cast<CsvKind>(k);
        csv[k] = std::make_unique<CsvFile>(stem + csvSuffix(kind), kind);
        outs[k] = csv[k].get();
    }
    CsvRows rows(outs);
    ExportResult result;
    result.problems = analyzeTest(files, options, rows);
    for (const auto& f : csv) {
        // close() is called before `failed` is looked at, so the remaining files are still
        // finished after one fails.
        if (!f->close() && result.failed.empty()) result.failed = f->path();
        result.written.push_back(f->path());
    }
    result.points = rows.points;
    result.cycles = rows.cycles;
    return result;
}

}  // namespace vez::analysis
