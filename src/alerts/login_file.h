#pragma once
// The SMTP login: a file of two lines, the user and the password, that only its owner may read.
// It is named in the rules file and never on a command line; its content is never printed.

#include <string>

namespace vez::alerts {

struct Login {
    std::string user, password;
};

// Throws std::runtime_error naming the file (never its content) when it cannot be read, when its
// group or others may read it, or when it has no user line.
Login readLoginFile(const std::string& path);

}  // namespace vez::alerts
