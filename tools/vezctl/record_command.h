#pragma once
#include <string>
#include <vector>

namespace vez::ctl {

// vezctl record --dir DIR [--port P] [--start N=NAME.txt[,N=NAME.txt...]]
int recordCommand(const std::vector<std::string>& args);

}  // namespace vez::ctl
