#pragma once
#include <string>
#include <vector>

namespace vez::ctl {

// vezctl run --host H [--port P] --channel N --prg FILE --out NAME.txt
int runCommand(const std::vector<std::string>& args);

}  // namespace vez::ctl
