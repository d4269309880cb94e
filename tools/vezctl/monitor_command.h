#pragma once
#include <string>
#include <vector>

namespace vez::ctl {

// vezctl monitor --host H [--port P] [--seconds S] [--json]
int monitorCommand(const std::vector<std::string>& args);

}  // namespace vez::ctl
