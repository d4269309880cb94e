#pragma once

#include <string>
#include <vector>

namespace vez::ctl {

// vezctl analyze --test NAME.txt [--out DIR] [--cycles C1,C2,...] [--bin-mv MV]
int analyzeCommand(const std::vector<std::string>& args);

}  // namespace vez::ctl
