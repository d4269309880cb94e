#pragma once
#include <string>
#include <vector>

namespace vez::ctl {

// vezctl service --calibrate|--verify --channels LIST --report FILE --host H --switch S ...
int serviceCommand(const std::vector<std::string>& args);

}  // namespace vez::ctl
