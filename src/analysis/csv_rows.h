#pragma once
// The rows of the four CSV files of a test (csv_export.h), made from an analysis as it goes and
// handed to wherever each file goes a megabyte at a time: a file on disk, or a download.

#include <array>
#include <string>
#include <string_view>

#include "analysis/test_analysis.h"

namespace vez::analysis {

enum class CsvKind { Points, Cycles, Dqdv, Dvdq };
inline constexpr std::size_t kCsvKinds = 4;

const char* csvHeader(CsvKind kind);
// "-points.csv" and the others, after the test's name.
const char* csvSuffix(CsvKind kind);

// Where the rows of one file go; the header row is its first.
class CsvOut {
public:
    explicit CsvOut(CsvKind kind);
    virtual ~CsvOut() = default;
    std::string& row() { return row_; }
    void endRow();
    // Hands over what is gathered; false once anything could not be.
    bool flush();

protected:
    virtual bool write(std::string_view bytes) = 0;

private:
    std::string row_;
    bool ok_ = true;
};

// The figure columns: enough digits for any cell's figures, none made up.
inline constexpr int kCsvFigureDecimals = 9;
inline constexpr int kCsvSecondsDecimals = 7;  // the time column's finest digit

// The rows of the files that have an out; the others are not made.
class CsvRows : public AnalysisSink {
public:
    explicit CsvRows(const std::array<CsvOut*, kCsvKinds>& outs) : outs_(outs) {}
    void point(const TestPoint& p) override;
    void cycle(const CycleFigures& c) override;
    void curves(const StepCurves& c) override;

    long long points = 0, cycles = 0;

private:
    std::array<CsvOut*, kCsvKinds> outs_;
};

}  // namespace vez::analysis
