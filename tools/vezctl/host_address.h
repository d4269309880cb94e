#pragma once
// The analyzer's host as the link can use it: an IPv4 address, a host name resolved to one.

#include <string>

namespace vez::ctl {

// The IPv4 address of `host` (dotted, as typed or as the name resolves); throws
// std::invalid_argument naming `option` and why when it has none.
std::string hostAddress(const std::string& host, const std::string& option);

}  // namespace vez::ctl
