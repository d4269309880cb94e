#pragma once
#include <string>
#include <vector>

namespace vez::ctl {

// vezctl packet --prg FILE --channel N
int packetCommand(const std::vector<std::string>& args);

}  // namespace vez::ctl
