#pragma once
// A test's points as the Battery Data Format's table: its labels with their units, one row a
// point, "," between fields and "." as the decimal point. Current, charge and energy follow
// BDF's sign: positive into the cell (charging), negative out of it, as the RAW files have it.
// The capacities and energies run on from the start of the test and never reset.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "analysis/test_analysis.h"

namespace vez::analysis {

// The header row; Unix time only where the start is known and the test time runs whole.
std::string bdfHeader(bool unixTime);

// Rows of the points handed over, given to `write` a megabyte at a time, and the cycles kept
// for the life figures.
class BdfRows : public AnalysisSink {
public:
    using Write = std::function<bool(std::string_view)>;
    // `startUnixSeconds`: the moment the test time counts from; none: no Unix time column.
    BdfRows(std::optional<double> startUnixSeconds, Write write);
    void point(const TestPoint& p) override;
    void cycle(const CycleFigures& c) override { cycles.push_back(c); }
    void curves(const StepCurves&) override {}
    // Hands over the rest; false once anything could not be.
    bool finish();

    long long points = 0;
    std::vector<CycleFigures> cycles;

private:
    bool flush();

    std::optional<double> start_;
    Write write_;
    std::string rows_;
    bool ok_ = true;
    long long steps_ = 0;
    double chargedAh_ = 0, dischargedAh_ = 0, chargedWh_ = 0, dischargedWh_ = 0;
};

}  // namespace vez::analysis
