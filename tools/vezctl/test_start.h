#pragma once
// Starting a test on a channel as the operator does in the window: the result file chosen,
// the channel checked free, the program prepared and sent with the start.

#include <optional>
#include <string>

#include "core/station.h"

namespace vez::ctl {

// Starts channel c's program with `out` (NAME.txt) as its result file. The reason when the
// test cannot start; the analyzer must be connected and its state known.
std::optional<std::string> startTestOn(Station& station, int c, const std::string& out);

// True when `out` names a result file: NAME.txt with a NAME.
bool resultFileName(const std::string& out);

// Why the result files of `out` (NAME.txt) cannot be written where it points: the folder is
// missing, not a folder or not writable. Asked before anything reaches the analyzer.
std::optional<std::string> resultFilesProblem(const std::string& out);

// The lock a process recording into `out` holds: NAME.lock beside the files.
std::string resultLockPath(const std::string& out);

}  // namespace vez::ctl
