#pragma once

#include <string>
#include <vector>

namespace vez::ctl {

// vezctl settings: prepares or changes a working directory's Settings.bin.
int settingsCommand(const std::vector<std::string>& args);

}  // namespace vez::ctl
