#pragma once
// The lab's program library (vez.programs): .prg files as they were added, by whom and when. A
// program is never changed in place: adding one under a name in use supersedes the one there,
// so a request always names the bytes it asked for.

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "lab/pg.h"

namespace vez::lab {

struct StoredProgram {
    long long id = 0;
    std::string name;
    std::string content;  // the file's bytes
    std::string addedBy;
    bool current = false;  // not superseded
};

// Adds it and marks the current program of that name superseded by it; its id. Run inside the
// caller's transaction.
long long addProgram(Pg& db, const std::string& name, const std::string& content,
                     const std::string& addedBy);
std::optional<StoredProgram> findProgram(Pg& db, long long id);
// {programs: [{program_id, name, added_by, added_at, bytes}]}: the current ones, by name.
nlohmann::json listPrograms(Pg& db);

}  // namespace vez::lab
