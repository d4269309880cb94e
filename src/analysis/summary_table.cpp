/*
 * Turns cycle figures into rows of text, scaling Ah and Wh to thousandths and fractions to per
 * cent. The final steps get a row built like a cycle's, whose first cell is then replaced by their
 * name.
 */
#include "analysis/summary_table.h"

#include "core/number_text.h"

namespace vez::analysis {
namespace {

std::string cell(const std::optional<double>& value, double scale, int decimals) {
    return value ? fixedText(*value * scale, decimals) : std::string("-");
}

}  // namespace

SummaryRow summaryCells(const CycleFigures& c) {
    // Keep the order of kSummaryColumns: the array type rejects a surplus cell, but neither a
    // swapped one nor a lacking one, which would just stay empty.
    return {std::to_string(c.cycle),
            fixedText(c.chargeAh * 1000, 3),
            fixedText(c.dischargeAh * 1000, 3),
            fixedText(c.chargeWh * 1000, 3),
            fixedText(c.dischargeWh * 1000, 3),
            cell(c.coulombicEfficiency, 100, 2),
            cell(c.energyEfficiency, 100, 2),
            cell(c.retention, 100, 2),
            cell(c.meanDischargeVolts, 1, 4),
            cell(c.esr, 1, 5),
            cell(c.esrCharge, 1, 5),
            cell(c.esrDischarge, 1, 5)};
}

std::vector<SummaryRow> summaryRows(const TestAnalysis& analysis, bool russian) {
    std::vector<SummaryRow> rows;
    for (const CycleFigures& c : analysis.cycles) rows.push_back(summaryCells(c));
    if (analysis.finalSteps) {
        rows.push_back(summaryCells(*analysis.finalSteps));
        rows.back()[0] = russian ? kFinalStepsName.russian : kFinalStepsName.english;
    }
    return rows;
}

}  // namespace vez::analysis
