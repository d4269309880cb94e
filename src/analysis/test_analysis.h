#pragma once
// A whole test read once, start to end: every point, the figures of every cycle and the
// dQ/dV and dV/dQ curves of every step that has them, handed over as each step and cycle
// ends, so that nothing grows with the length of the test but what is handed over.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "analysis/cycle_summary.h"
#include "analysis/differential.h"
#include "analysis/test_files.h"

namespace vez::analysis {

struct AnalysisOptions {
    double binVolts = kDefaultBinVolts;
};

class AnalysisSink {
public:
    virtual ~AnalysisSink() = default;
    virtual void point(const TestPoint&) {}
    virtual void cycle(const CycleFigures& figures) = 0;
    // The figures of the final steps, apart from the cycles'.
    virtual void finalSteps(const CycleFigures&) {}
    virtual void curves(const StepCurves& curves) = 0;
};

class StepCurveBuilder;

// The figures and curves of points handed over one after another in the order of the files,
// from files or from wherever else they were kept. They are the object's: the sink gets each
// point as objectPoint makes it for the plan's group.
class PointAnalysis {
public:
    PointAnalysis(const ClkCycles& clk, const TestPlan& plan, const AnalysisOptions& options,
                  AnalysisSink& sink);
    ~PointAnalysis();
    void add(const TestPoint& p);
    void finish();

private:
    void endStep();
    void handOver(const CycleFigures& figures);

    const TestPlan& plan_;
    const AnalysisOptions& options_;
    AnalysisSink& sink_;
    CycleSummary summary_;
    std::unique_ptr<StepCurveBuilder> step_;
};

// Reads the test; the problems of its files, in the order they were met. A CLK file that
// cannot be read is one of them, and the RAW parts are read without it.
std::vector<FileProblem> analyzeTest(const TestFiles& files, const AnalysisOptions& options,
                                     AnalysisSink& sink);

// Everything but the points, kept.
struct TestAnalysis {
    TestPlan plan;
    std::vector<CycleFigures> cycles;
    std::optional<CycleFigures> finalSteps;
    std::vector<StepCurves> curves;
    std::vector<FileProblem> problems;
};
TestAnalysis analyzeTest(const TestFiles& files, const AnalysisOptions& options);

// The cycles with a dQ/dV curve, each once.
std::vector<long long> curveCycles(const std::vector<StepCurves>& curves);
// The cycles whose dQ/dV is worth a first look: the first, the middle and the last of those
// with a curve, each once; the final steps are none of them.
std::vector<long long> representativeCycles(const TestAnalysis& analysis);

}  // namespace vez::analysis
