#pragma once
// What a command leaves behind, said when it ends: the RAW parts and the CLK file of a test.

#include <string>

namespace vez::ctl {

// "wrote 1234 points: 5 RAW parts /d/cap-00000001.txt .. cap-00000005.txt, /d/cap-CLK.txt",
// from the files of `out` (NAME.txt) that exist.
std::string resultSummary(const std::string& out, long points);

}  // namespace vez::ctl
