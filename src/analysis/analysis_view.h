#pragma once
// What the analysis dialog of the window shows besides the cycle table (summary_table.h):
// which test a chart source names, the bin widths on offer, the problems of the files.

#include <array>
#include <string>
#include <string_view>

#include "analysis/test_files.h"
#include "core/station.h"

namespace vez::analysis {

// The test a chart source entry names: a channel's running RAW part, or the CLK file of a
// stored-file row of "Анализ"; empty for "Нет" and a source without a file.
std::string sourceTestPath(const Station& station, int source);

// The source the dialog opens with: the first group of "Анализ" when it shows one,
// otherwise channel 1.
int initialSource(const Station& station);

// dQ/dV bin widths in millivolts, and the list entry of the default one.
inline constexpr std::array<int, 4> kBinMillivolts = {2, 5, 10, 20};
inline constexpr int kDefaultBinEntry = 2;
std::string binItem(int millivolts);  // "10 мВ"

// A file problem for the operator: the file and what is wrong with it.
std::string problemText(const FileProblem& problem);

}  // namespace vez::analysis
