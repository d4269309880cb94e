#pragma once

#include <string>
#include <vector>

namespace vez::ctl {

// vezctl cells import|add|show|list|link --db URL ...
int cellsCommand(const std::vector<std::string>& args);

}  // namespace vez::ctl
