#pragma once
#include <string>
#include <vector>

namespace vez::ctl {

// vezctl notify --db URL --rules FILE [--look-ms MS]
int notifyCommand(const std::vector<std::string>& args);

}  // namespace vez::ctl
