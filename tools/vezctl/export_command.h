#pragma once

#include <string>
#include <vector>

#include "analysis/test_analysis.h"

namespace vez::ctl {

// vezctl export --test NAME.txt [--format csv] [--out DIR] [--bin-mv MV]
int exportCommand(const std::vector<std::string>& args);

// What export and analyze share: the test named by --test with the dQ/dV bin of --bin-mv;
// the files' problems go to standard error. Throws std::invalid_argument when the test has
// no RAW part at all.
struct TestRequest {
    analysis::TestFiles files;
    analysis::AnalysisOptions options;
};
TestRequest testRequest(const std::string& test, long binMillivolts);
void reportProblems(const char* command, const std::vector<analysis::FileProblem>& problems);

inline constexpr long kDefaultBinMillivolts = 10;

}  // namespace vez::ctl
