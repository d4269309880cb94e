#pragma once
// The workstation's own network address, as the connection groups show it.

#include <string>

namespace vez {

// The first IPv4 address of an interface that is up and not the loopback;
// "127.0.0.1" on a machine without one.
std::string localHostAddress();

}  // namespace vez
