#pragma once
// Who changes the lab's accounts or programs from a command line, for the audit: this machine's
// user ("vezctl:NAME") and the machine's name as the address.

#include <string>
#include <utility>

namespace vez::ctl {

std::pair<std::string, std::string> localActor();

}  // namespace vez::ctl
