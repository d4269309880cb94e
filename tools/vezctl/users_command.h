#pragma once
// vezctl users: the dashboard's accounts (add, passwd, disable, enable, list), each change in the
// audit.

#include <string>
#include <vector>

namespace vez::ctl {

int usersCommand(const std::vector<std::string>& args);

}  // namespace vez::ctl
