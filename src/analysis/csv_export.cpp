#include "analysis/csv_export.h"

#include <array>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "analysis/csv_text.h"
#include "core/durable_io.h"

namespace vez::analysis {

constexpr int kSecondsDecimals = 7;  // the time column's finest digit

const char* const kPointsCsvHeader =
    "cycle,step,mode,time_s,test_time_s,voltage_V,current_A,esr_ohm,charge_Ah,energy_Wh";
const char* const kCyclesCsvHeader =
    "cycle,charge_Ah,discharge_Ah,charge_energy_Wh,discharge_energy_Wh,coulombic_efficiency,"
    "energy_efficiency,capacity_retention,mean_discharge_voltage_V,esr_ohm,esr_charge_ohm,"
    "esr_discharge_ohm,duration_s,points";

void appendPointFields(std::string& row, const TestPoint& p, char separator) {
    appendInteger(row, p.cycle);
    row.push_back(separator);
    appendInteger(row, p.step);
    row.push_back(separator);
    row.append(p.mode);
    row.push_back(separator);
    appendDecimal(row, p.stepSeconds, kSecondsDecimals);
    row.push_back(separator);
    appendDecimal(row, p.testSeconds, kSecondsDecimals);
    for (const auto& [text, places] :
         {std::pair{p.texts.voltage, 0}, std::pair{p.texts.current, 3}, std::pair{p.texts.esr, 0},
          std::pair{p.texts.charge, 3}, std::pair{p.texts.energy, 3}}) {
        row.push_back(separator);
        appendScaled(row, text, places);
    }
}

namespace {

namespace fs = std::filesystem;

constexpr const char* kDqdvHeader = "cycle,step,direction,voltage_V,dqdv_Ah_per_V";
constexpr const char* kDvdqHeader = "cycle,step,direction,charge_Ah,dvdq_V_per_Ah";
constexpr int kFigureDecimals = 9;
constexpr std::size_t kFlushBytes = 1 << 20;

// Rows gathered in memory and handed to the file a megabyte at a time. The file is written
// beside its name and takes it only once whole: an export that fails or is interrupted
// leaves an earlier one as it was.
class CsvFile {
public:
    CsvFile(const std::string& path, const char* header) : path_(path), temp_(path + ".tmp") {
        file_.reset(std::fopen(temp_.c_str(), "wb"));
        ok_ = file_ != nullptr;
        row_.append(header);
        endRow();
    }
    ~CsvFile() {
        if (file_ || !ok_) std::remove(temp_.c_str());
    }
    std::string& row() { return row_; }
    void endRow() {
        row_.append("\r\n");
        if (row_.size() >= kFlushBytes) flush();
    }
    bool close() {
        flush();
        if (!file_) return false;
        ok_ = ok_ && std::fflush(file_.get()) == 0 && syncFileData(::fileno(file_.get()));
        ok_ = std::fclose(file_.release()) == 0 && ok_;
        ok_ = ok_ && std::rename(temp_.c_str(), path_.c_str()) == 0 &&
              syncDirectory(directoryOf(path_));
        return ok_;
    }
    const std::string& path() const { return path_; }

private:
    struct Closer {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    void flush() {
        if (ok_ && std::fwrite(row_.data(), 1, row_.size(), file_.get()) != row_.size())
            ok_ = false;
        row_.clear();
    }
    std::string path_, temp_;
    std::unique_ptr<std::FILE, Closer> file_;
    std::string row_;
    bool ok_ = false;
};

class CsvWriter : public AnalysisSink {
public:
    explicit CsvWriter(const std::string& stem)
        : files_{{{stem + "-points.csv", kPointsCsvHeader},
                  {stem + "-cycles.csv", kCyclesCsvHeader},
                  {stem + "-dqdv.csv", kDqdvHeader},
                  {stem + "-dvdq.csv", kDvdqHeader}}} {}

    void point(const TestPoint& p) override {
        appendPointFields(points().row(), p, ',');
        points().endRow();
        ++result.points;
    }

    void cycle(const CycleFigures& c) override {
        std::string& r = files_[1].row();
        appendInteger(r, c.cycle);
        for (const std::optional<double>& figure :
             {std::optional(c.chargeAh), std::optional(c.dischargeAh), std::optional(c.chargeWh),
              std::optional(c.dischargeWh), c.coulombicEfficiency, c.energyEfficiency, c.retention,
              c.meanDischargeVolts, c.esr, c.esrCharge, c.esrDischarge}) {
            r.append(",");
            appendDecimal(r, figure, kFigureDecimals);
        }
        r.append(",");
        appendDecimal(r, c.seconds, kSecondsDecimals);
        r.append(",");
        appendInteger(r, c.points);
        files_[1].endRow();
        ++result.cycles;
    }

    void curves(const StepCurves& c) override {
        writeCurve(files_[2], c, c.dqdv);
        writeCurve(files_[3], c, c.dvdq);
    }

    void close() {
        for (CsvFile& f : files_) {
            if (!f.close() && result.failed.empty()) result.failed = f.path();
            result.written.push_back(f.path());
        }
    }

    ExportResult result;

private:
    CsvFile& points() { return files_[0]; }

    static void writeCurve(CsvFile& file, const StepCurves& step, const Curve& curve) {
        for (std::size_t k = 0; k < curve.x.size(); ++k) {
            std::string& r = file.row();
            appendInteger(r, step.cycle);
            r.append(",");
            appendInteger(r, step.step);
            r.append(",").append(directionName(step.direction)).append(",");
            appendDecimal(r, curve.x[k], kFigureDecimals);
            r.append(",");
            appendDecimal(r, curve.y[k], kFigureDecimals);
            file.endRow();
        }
    }

    std::array<CsvFile, 4> files_;
};

}  // namespace

ExportResult exportTestCsv(const TestFiles& files, const std::string& outDir,
                           const AnalysisOptions& options) {
    std::error_code error;
    fs::create_directories(outDir, error);
    CsvWriter writer((fs::path(outDir) / fs::path(files.name).filename()).string());
    writer.result.problems = analyzeTest(files, options, writer);
    writer.close();
    return writer.result;
}

}  // namespace vez::analysis
