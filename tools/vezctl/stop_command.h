#pragma once
#include <string>
#include <vector>

namespace vez::ctl {

// vezctl stop: the operator's "Стоп" for a channel, and its waiting records taken on request.
int stopCommand(const std::vector<std::string>& args);

}  // namespace vez::ctl
