#pragma once
// A test's points as a Battery Data Format file (bdf_rows.h) named as BDF names its files,
// Institution__Cell__YYYYMMDD_NNN.bdf.csv (or .bdf.csv.gz): the day the test began (UTC) and the
// first number not yet taken in the folder. Written whole beside its name and then renamed, so
// that an export cut short leaves no part of a file; a test of any length takes the same memory.

#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/test_analysis.h"

namespace vez::analysis {

struct BdfOptions {
    std::string institution, cell;
    std::optional<std::time_t> started;  // the test's start; none: no Unix time, day 00000000
    bool gzip = false;
};

// A part of a BDF file name: letters, digits, "-" and "." kept, anything else "-", so that the
// parts stay apart by their "__" and the name is safe on every file system.
std::string bdfNamePart(std::string_view text);

// NAME, without ".bdf.csv".
std::string bdfBaseName(const std::string& outDir, const BdfOptions& options);

struct BdfExport {
    std::string path;    // the data file; the metadata's is the same without ".csv[.gz]" + ".json"
    std::string failed;  // empty when written whole
    std::vector<FileProblem> problems;
    long long points = 0;
    std::vector<CycleFigures> cycles;
};

BdfExport exportTestBdf(const TestFiles& files, const std::string& outDir,
                        const BdfOptions& options, const AnalysisOptions& analysis);

}  // namespace vez::analysis
