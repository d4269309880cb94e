#pragma once
// The service access code, from VEZ_ACCESS_CODE or asked for on the terminal without
// echo; never from the command line, where every user of the machine could read it.

#include <optional>
#include <string>

namespace vez::ctl {

inline constexpr const char* kAccessCodeVariable = "VEZ_ACCESS_CODE";

// nullopt when nothing could be read.
std::optional<std::string> readAccessCode();

}  // namespace vez::ctl
