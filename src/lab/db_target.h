#pragma once
// The --db value: a postgresql:// URL or a libpq keyword string naming the server, the database
// and the role, with the password left to libpq's own ways (~/.pgpass or the file PGPASSFILE
// names, a service file through PGSERVICE or service=NAME). A value that carries a password is
// refused before it is used, and no message repeats it: command lines and their errors end up in
// process lists, shell histories and journals.

#include <optional>
#include <string>

namespace vez::lab {

// Why the value cannot be used; nullopt when it can.
std::optional<std::string> targetProblem(const std::string& target);

}  // namespace vez::lab
