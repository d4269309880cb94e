#pragma once
// A .prg file loaded for a command, and when it cannot be used, why, by its line: the window
// only says that the file could not be opened or loaded, which leaves a typo to be hunted.

#include <optional>
#include <string>

#include "core/station.h"

namespace vez::ctl {

// Loads `path` into channel c's program as loadProgramInto does. The reason when it cannot be
// used: the file cannot be opened (and why), a line that must hold a whole number does not,
// or a number is written with a decimal comma; each named by its line and field.
std::optional<std::string> loadProgramChecked(Station& station, int c, const std::string& path);

}  // namespace vez::ctl
