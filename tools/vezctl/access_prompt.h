#pragma once
// Secrets asked for on the terminal without echo (or read as a line from a pipe); never from
// the command line, where every user of the machine could read them. The service access code
// may also come from VEZ_ACCESS_CODE.

#include <optional>
#include <string>

namespace vez::ctl {

inline constexpr const char* kAccessCodeVariable = "VEZ_ACCESS_CODE";

// nullopt when nothing could be read.
std::optional<std::string> readAccessCode();
// One line from stdin, after `prompt` and without echo on a terminal.
std::optional<std::string> readSecretLine(const char* prompt);

}  // namespace vez::ctl
