#pragma once
// vezctl programs: the lab's program library (add a .prg file, list the current programs).

#include <string>
#include <vector>

namespace vez::ctl {

int programsCommand(const std::vector<std::string>& args);

}  // namespace vez::ctl
