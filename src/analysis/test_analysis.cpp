#include "analysis/test_analysis.h"

#include <algorithm>
#include <memory>

namespace vez::analysis {
namespace {

// The curves of the cycle being read.
class CycleCurveBuilder {
public:
    CycleCurveBuilder(long long cycle, double binVolts)
        : cycle_(cycle),
          dqdv_{IncrementalCapacity(binVolts), IncrementalCapacity(binVolts)},
          dvdq_{DifferentialVoltage(Direction::Charge), DifferentialVoltage(Direction::Discharge)} {}

    long long cycle() const { return cycle_; }

    void add(const TestPoint& p) {
        const auto direction = differentialDirection(p.mode);
        // The interval of a point begins at the point before it in the same step.
        const std::optional<double> from = p.stepStart ? std::nullopt : previous_;
        previous_ = direction ? std::optional(p.volts) : std::nullopt;
        if (!direction) return;
        const auto d = static_cast<std::size_t>(*direction);
        dqdv_[d].add(from, p.volts, p.dCharge);
        dvdq_[d].add(p.volts, p.dCharge);
    }

    CycleCurves curves() const {
        CycleCurves c;
        c.cycle = cycle_;
        for (std::size_t d = 0; d < kDirections; ++d) {
            c.dqdv[d] = dqdv_[d].curve();
            c.dvdq[d] = dvdq_[d].curve();
        }
        return c;
    }

private:
    long long cycle_;
    std::array<IncrementalCapacity, kDirections> dqdv_;
    std::array<DifferentialVoltage, kDirections> dvdq_;
    std::optional<double> previous_;  // the voltage of the last point, when it counted
};

class Collector : public AnalysisSink {
public:
    explicit Collector(TestAnalysis& analysis) : analysis_(analysis) {}
    void cycle(const CycleFigures& figures) override { analysis_.cycles.push_back(figures); }
    void curves(const CycleCurves& curves) override { analysis_.curves.push_back(curves); }

private:
    TestAnalysis& analysis_;
};

}  // namespace

std::vector<FileProblem> analyzeTest(const TestFiles& files, const AnalysisOptions& options,
                                     AnalysisSink& sink) {
    std::vector<FileProblem> problems;
    auto clk = readClkCycles(files.clkPath);
    if (!clk) {
        problems.push_back({files.clkPath, FileProblem::Kind::Unreadable, 0});
        clk.emplace();
    }
    CycleSummary summary(*clk);
    std::unique_ptr<CycleCurveBuilder> curves;
    const auto endCycle = [&](std::optional<CycleFigures> ended) {
        if (!ended) return;
        sink.cycle(*ended);
        sink.curves(curves->curves());
    };
    auto partProblems = readTestPoints(files, clk->saved, [&](const TestPoint& p) {
        sink.point(p);
        endCycle(summary.add(p));
        if (!curves || curves->cycle() != p.cycle) {
            curves = std::make_unique<CycleCurveBuilder>(p.cycle, options.binVolts);
        }
        curves->add(p);
    });
    endCycle(summary.finish());
    problems.insert(problems.end(), partProblems.begin(), partProblems.end());
    return problems;
}

TestAnalysis analyzeTest(const TestFiles& files, const AnalysisOptions& options) {
    TestAnalysis analysis;
    Collector collector(analysis);
    analysis.problems = analyzeTest(files, options, collector);
    return analysis;
}

std::vector<long long> representativeCycles(const std::vector<CycleCurves>& curves) {
    std::vector<long long> withCurve;
    for (const CycleCurves& c : curves) {
        const bool any = std::any_of(c.dqdv.begin(), c.dqdv.end(),
                                     [](const Curve& curve) { return !curve.x.empty(); });
        if (any) withCurve.push_back(c.cycle);
    }
    std::vector<long long> chosen;
    if (withCurve.empty()) return chosen;
    for (const std::size_t k : {std::size_t{0}, withCurve.size() / 2, withCurve.size() - 1}) {
        if (chosen.empty() || chosen.back() != withCurve[k]) chosen.push_back(withCurve[k]);
    }
    return chosen;
}

}  // namespace vez::analysis
