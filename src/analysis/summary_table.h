#pragma once
// The cycle summary as a table of texts, for the terminal and for the window alike, in the
// units of the result files (mAh, mWh) that the operator reads every day.

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/test_analysis.h"

namespace vez::analysis {

struct SummaryColumn {
    std::string_view english, russian;
};

inline constexpr std::array<SummaryColumn, 12> kSummaryColumns = {{
    {"cycle", "Цикл"},
    {"Qch,mAh", "Qзар,мАч"},
    {"Qdis,mAh", "Qразр,мАч"},
    {"Ech,mWh", "Eзар,мВтч"},
    {"Edis,mWh", "Eразр,мВтч"},
    {"CE,%", "КПДq,%"},
    {"EE,%", "КПДe,%"},
    {"retention,%", "Сохр.,%"},
    {"Udis,V", "Uразр,В"},
    {"ESR,Ohm", "ESR,Ом"},
    {"ESRc,Ohm", "ESRc,Ом"},
    {"ESRd,Ohm", "ESRd,Ом"},
}};

using SummaryRow = std::array<std::string, kSummaryColumns.size()>;

// The cells of a cycle's row; "-" for a figure the cycle does not have.
SummaryRow summaryCells(const CycleFigures& figures);

// A row per cycle, then the final steps' row, named so in the cycle column.
inline constexpr SummaryColumn kFinalStepsName = {"final", "Заверш."};
std::vector<SummaryRow> summaryRows(const TestAnalysis& analysis, bool russian);

}  // namespace vez::analysis
