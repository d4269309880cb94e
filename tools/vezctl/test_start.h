#pragma once
// What vezctl checks of a result file before a test starts into it (the start itself is
// recording/test_start.h).

#include <optional>
#include <string>

namespace vez::ctl {

// True when `out` names a result file: NAME.txt with a NAME.
bool resultFileName(const std::string& out);

// Why the result files of `out` (NAME.txt) cannot be written where it points: the folder is
// missing, not a folder or not writable. Asked before anything reaches the analyzer.
std::optional<std::string> resultFilesProblem(const std::string& out);

// The lock a process recording into `out` holds: NAME.lock beside the files.
std::string resultLockPath(const std::string& out);

}  // namespace vez::ctl
