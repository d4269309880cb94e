/*
 * Analyzes one test's files and prints the summary table and the life figures, then writes the
 * plots when built with VEZCTL_PNG. analyzeCommand parses its arguments first, so a bad --cycles
 * list throws before the analysis starts. The one TestAnalysis it gets is then handed to the
 * printing helpers and the plot writer in turn. Tables and plot paths go to stdout, warnings about
 * cycles and plots to stderr.
 */
#include "analyze_command.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <stdexcept>

#include "analysis/life_figures.h"
#include "analysis/summary_table.h"
#include "core/number_text.h"
#include "export_command.h"
#include "options.h"
#ifdef VEZCTL_PNG
#include "ui/analysis_png.h"
#endif

namespace vez::ctl {
namespace {

void printTable(const analysis::TestAnalysis& analysis) {
    analysis::SummaryRow heading;
    for (std::size_t k = 0; k < heading.size(); ++k) {
        heading[k] = analysis::kSummaryColumns[k].english;
    }
    std::vector<analysis::SummaryRow> rows = {heading};
    for (analysis::SummaryRow& row : analysis::summaryRows(analysis, false)) {
        rows.push_back(std::move(row));
    }
    // Widths are counted in bytes over the heading and the data rows together, which is also how
    // printf counts the width it is given below. The heading therefore has to be in rows before
    // this pass.
    std::array<std::size_t, heading.size()> widths{};
    for (const analysis::SummaryRow& row : rows) {
        for (std::size_t k = 0; k < row.size(); ++k) widths[k] = std::max(widths[k], row[k].size());
    }
    for (const analysis::SummaryRow& row : rows) {
        for (std::size_t k = 0; k < row.size(); ++k) {
            std::printf(k ? "  %*s" : "%*s", static_cast<int>(widths[k]), row[k].c_str());
        }
        std::printf("\n");
    }
}

std::string cycleText(double cycle) { return fixedText(cycle, 0); }

// A measured crossing prints as its cycle alone, a forecast one with its range: cycle 412, low 380
// and no high give "412 (forecast, 380..never)". A forecast must come with low set, as it is read
// unchecked; only high may be missing.
std::string crossingText(const analysis::RetentionCrossing& c) {
    if (!c.cycle) return "-";
    if (!c.forecast) return cycleText(*c.cycle);
    return cycleText(*c.cycle) + " (forecast, " + cycleText(*c.low) + ".." +
           (c.high ? cycleText(*c.high) : std::string("never")) + ")";
}

// Takes a fraction, not a percentage: 0.0123 with two decimals prints as "1.23 %".
std::string percentText(const std::optional<double>& fraction, int decimals) {
    return fraction ? fixedText(*fraction * 100, decimals) + " %" : std::string("-");
}

void printLife(const analysis::TestAnalysis& analysis) {
    const analysis::LifeFigures life = analysis::lifeFigures(analysis.cycles);
    // The joined string is a temporary that lives until the printf call ends, so its c_str() may
    // be passed on here but not kept in a variable.
    std::printf("\nfirst discharge:  %s\n",
                life.firstDischargeAh
                    ? (fixedText(*life.firstDischargeAh * 1000, 3) + " mAh").c_str()
                    : "-");
    std::printf("cycles to 90 %%:   %s\n", crossingText(life.to90).c_str());
    std::printf("cycles to 80 %%:   %s\n", crossingText(life.to80).c_str());
    std::printf(
        "knee:             %s\n",
        life.knee
            ? (cycleText(life.knee->cycle) + " (onset " + cycleText(life.knee->onset) + ")").c_str()
            : "-");
    std::printf("fade per 100:     %s\n", percentText(life.fadePer100, 2).c_str());
    std::printf("ESR growth:       %s\n", percentText(life.esrGrowth, 1).c_str());
    std::printf("mean CE:          %s\n", percentText(life.meanCoulombicEfficiency, 2).c_str());
}

// A cycle asked for that the test does not have draws nothing: say so rather than leave the
// plot quietly without it.
void warnAbsentCycles(const std::vector<long long>& chosen,
                      const analysis::TestAnalysis& analysis) {
    const std::vector<long long> withCurve = analysis::curveCycles(analysis.curves);
    for (const long long cycle : chosen) {
        // Tested before the curve lookup, so such a cycle gets the more exact message. In a test
        // of 100 cycles the final steps run under 101.
        if (analysis::isFinalSteps(analysis.plan, cycle)) {
            std::fprintf(stderr,
                         "vezctl analyze: cycle %lld is beyond the test's %lld cycles (the final "
                         "steps run under %lld)\n",
                         cycle, *analysis.plan.cycles, *analysis.plan.cycles + 1);
        } else if (std::find(withCurve.begin(), withCurve.end(), cycle) == withCurve.end()) {
            std::fprintf(stderr, "vezctl analyze: cycle %lld has no dQ/dV curve in the files\n",
                         cycle);
        }
    }
}

// "1,5,10": the cycles whose dQ/dV is drawn.
std::vector<long long> cycleList(const std::string& text) {
    std::vector<long long> cycles;
    std::size_t from = 0;
    // The comparison is <= so that the piece after a trailing comma is looked at too, as an empty
    // one. For "1,5" the size is 3: the first piece ends at 1, the second at 3, and from becomes
    // 4, which ends the loop. Cycle 0 is accepted; order and duplicates are kept.
    while (from <= text.size()) {
        const std::size_t comma = std::min(text.find(',', from), text.size());
        const auto cycle = parseInteger(std::string_view(text).substr(from, comma - from));
        if (!cycle || *cycle < 0)
            throw std::invalid_argument("--cycles takes cycle numbers: 1,5,10");
        cycles.push_back(*cycle);
        from = comma + 1;
    }
    return cycles;
}

}  // namespace

int analyzeCommand(const std::vector<std::string>& args) {
    const Options opt(args, {"--test", "--out", "--cycles", "--bin-mv"}, {});
    const TestRequest request =
        testRequest(opt.required("--test"), opt.number("--bin-mv", kDefaultBinMillivolts, 1, 1000));
    const std::vector<long long> chosen =
        opt.has("--cycles") ? cycleList(opt.text("--cycles")) : std::vector<long long>{};
    const analysis::TestAnalysis analysis = analysis::analyzeTest(request.files, request.options);
    reportProblems("analyze", analysis.problems);
    printTable(analysis);
    printLife(analysis);
    warnAbsentCycles(chosen, analysis);

    const std::filesystem::path test(request.files.name);
    // Without --out the plots go beside the test's file. A bare file name has an empty parent
    // path, so no directory is made and the stem is relative to the working directory.
    const std::filesystem::path out(opt.text("--out", test.parent_path().string()));
    std::error_code error;
    if (!out.empty()) std::filesystem::create_directories(out, error);
    const std::string stem = (out / test.filename()).string();
#ifdef VEZCTL_PNG
    const auto cycles = chosen.empty() ? analysis::representativeCycles(analysis) : chosen;
    const ui::AnalysisPngs pngs = ui::writeAnalysisPngs(analysis, cycles, stem);
    for (const auto& [path, written] :
         {std::pair{pngs.trends, pngs.trendsWritten}, std::pair{pngs.dqdv, pngs.dqdvWritten}}) {
        // The first plot that could not be written ends the command with 1, so a path is printed
        // only for a plot that was written.
        if (!written) {
            std::fprintf(stderr, "vezctl analyze: cannot write %s\n", path.c_str());
            return 1;
        }
        std::printf("%s\n", path.c_str());
    }
#else
    (void)chosen;
    std::fprintf(stderr, "vezctl analyze: built without Qt, no plots for %s\n", stem.c_str());
#endif
    return 0;
}

}  // namespace vez::ctl
