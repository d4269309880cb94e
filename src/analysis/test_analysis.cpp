/*
 * Takes a test's points in one pass and hands results to a sink as they become final.
 * PointAnalysis scales each point to the object, shows it to the sink, then feeds it to the cycle
 * summary and, in a step with a differential direction, to the builder of that step's curves. A
 * step is closed only when the next one starts, so finish must follow the last point or the last
 * curves and figures are lost. The analyzeTest functions run this over files, one of them
 * collecting the results in memory.
 */
#include "analysis/test_analysis.h"

#include <memory>

namespace vez::analysis {

// The curves of the step being read.
class StepCurveBuilder {
public:
    StepCurveBuilder(const TestPoint& first, Direction direction, double binVolts)
        : cycle_(first.cycle),
          step_(first.step),
          direction_(direction),
          dqdv_(binVolts),
          dvdq_(direction) {}

    // A point whose mode does not run in the step's direction is left out and also breaks the
    // chain: the next point that counts gets no predecessor, so no dQ/dV interval spans the gap.
    void add(const TestPoint& p) {
        const bool counts = differentialDirection(p.mode) == direction_;
        // The interval of a point begins at the point before it, when that one counted.
        const std::optional<double> from = previous_;
        previous_ = counts ? std::optional(p.volts) : std::nullopt;
        if (!counts) return;
        dqdv_.add(from, p.volts, p.dCharge);
        dvdq_.add(p.volts, p.dCharge);
    }

    StepCurves curves() const { return {cycle_, step_, direction_, dqdv_.curve(), dvdq_.curve()}; }

private:
    long long cycle_;
    int step_;
    Direction direction_;
    IncrementalCapacity dqdv_;
    DifferentialVoltage dvdq_;
    std::optional<double> previous_;
};

namespace {

class Collector : public AnalysisSink {
public:
    explicit Collector(TestAnalysis& analysis) : analysis_(analysis) {}
    void cycle(const CycleFigures& figures) override { analysis_.cycles.push_back(figures); }
    void finalSteps(const CycleFigures& figures) override { analysis_.finalSteps = figures; }
    void curves(const StepCurves& curves) override { analysis_.curves.push_back(curves); }

private:
    TestAnalysis& analysis_;
};

}  // namespace

// The plan, the options and the sink are kept as references, so they must outlive this object.
PointAnalysis::PointAnalysis(const ClkCycles& clk, const TestPlan& plan,
                             const AnalysisOptions& options, AnalysisSink& sink)
    : plan_(plan), options_(options), sink_(sink), summary_(clk, plan) {}

// Defined here because unique_ptr needs the complete StepCurveBuilder to delete it, and the header
// only declares that class.
PointAnalysis::~PointAnalysis() = default;

// Does nothing when no step is open, as before the first step or after one without a direction.
void PointAnalysis::endStep() {
    if (step_) sink_.curves(step_->curves());
    step_.reset();
}

void PointAnalysis::add(const TestPoint& filePoint) {
    const TestPoint p = objectPoint(filePoint, plan_.channels);
    sink_.point(p);
    // The old step is closed before the summary sees the point, so when a step's first point also
    // ends a cycle, the sink gets the curves before that cycle's figures. finish keeps the same
    // order.
    if (p.stepStart) {
        endStep();
        if (const auto direction = differentialDirection(p.mode)) {
            step_ = std::make_unique<StepCurveBuilder>(p, *direction, options_.binVolts);
        }
    }
    if (const auto ended = summary_.add(p)) handOver(*ended);
    // The point that starts a step is added to it too, since the builder's constructor takes only
    // the cycle and step numbers from it.
    if (step_) step_->add(p);
}

void PointAnalysis::handOver(const CycleFigures& figures) {
    if (figures.finalSteps) {
        sink_.finalSteps(figures);
    } else {
        sink_.cycle(figures);
    }
}

void PointAnalysis::finish() {
    endStep();
    if (const auto ended = summary_.finish()) handOver(*ended);
}

namespace {

std::vector<FileProblem> analyzeFiles(const TestFiles& files, const TestPlan& plan,
                                      const AnalysisOptions& options, AnalysisSink& sink) {
    std::vector<FileProblem> problems;
    auto clk = readClkCycles(files.clkPath);
    if (!clk) {
        problems.push_back({files.clkPath, FileProblem::Kind::Unreadable, 0});
        clk.emplace();
    }
    PointAnalysis analysis(*clk, plan, options, sink);
    auto partProblems =
        readTestPoints(files, clk->saved, [&](const TestPoint& p) { analysis.add(p); });
    analysis.finish();
    problems.insert(problems.end(), partProblems.begin(), partProblems.end());
    return problems;
}

}  // namespace

std::vector<FileProblem> analyzeTest(const TestFiles& files, const AnalysisOptions& options,
                                     AnalysisSink& sink) {
    return analyzeFiles(files, readTestPlan(files), options, sink);
}

TestAnalysis analyzeTest(const TestFiles& files, const AnalysisOptions& options) {
    TestAnalysis analysis;
    // Stored before the run because the analysis refers to this very member while the collector
    // fills the others.
    analysis.plan = readTestPlan(files);
    Collector collector(analysis);
    analysis.problems = analyzeFiles(files, analysis.plan, options, collector);
    return analysis;
}

std::vector<long long> curveCycles(const std::vector<StepCurves>& curves) {
    std::vector<long long> cycles;
    for (const StepCurves& c : curves) {
        // Only the last cycle taken is compared, so the curves of one cycle must stand together,
        // as they do in reading order. A charge and a discharge curve of cycle 3 then give one 3.
        if (!c.dqdv.x.empty() && (cycles.empty() || cycles.back() != c.cycle)) {
            cycles.push_back(c.cycle);
        }
    }
    return cycles;
}

std::vector<long long> representativeCycles(const TestAnalysis& analysis) {
    std::vector<long long> withCurve = curveCycles(analysis.curves);
    std::erase_if(withCurve, [&](long long c) { return isFinalSteps(analysis.plan, c); });
    std::vector<long long> chosen;
    if (withCurve.empty()) return chosen;
    // Few cycles make the indices coincide: one cycle gives 0, 0, 0 and is chosen once, two give
    // 0, 1, 1, and five give 0, 2, 4. The comparison with the last choice drops the repeats.
    for (const std::size_t k : {std::size_t{0}, withCurve.size() / 2, withCurve.size() - 1}) {
        if (chosen.empty() || chosen.back() != withCurve[k]) chosen.push_back(withCurve[k]);
    }
    return chosen;
}

}  // namespace vez::analysis
