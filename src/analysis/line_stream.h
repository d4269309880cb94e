#pragma once
// A stored file line by line, read in pieces, so that a RAW part of any length costs the
// same memory. Lines are the file's own bytes: the data lines of result files are ASCII,
// and a reader that needs the CP1251 texts of a header converts them itself.

#include <functional>
#include <string>
#include <string_view>

namespace vez::analysis {

// Calls `line` for every line that is not empty; CR LF, CR and LF all end a line. False
// when the file cannot be opened or a read fails (the lines before the failure were given).
bool forEachLine(const std::string& path, const std::function<void(std::string_view)>& line);

}  // namespace vez::analysis
