/*
 * Examines a connection target with libpq's parser, without connecting, and answers with a fixed
 * message or with nullopt.
 */
#include "lab/db_target.h"

#include <libpq-fe.h>

#include <cstring>

namespace vez::lab {

std::optional<std::string> targetProblem(const std::string& target) {
    if (target.empty()) return "--db names no database";
    char* error = nullptr;
    PQconninfoOption* options = PQconninfoParse(target.c_str(), &error);
    // libpq's own error quotes the value, password and all.
    if (!options) {
        // The text is libpq's allocation, so it is released by libpq's own function, unread.
        PQfreemem(error);
        return "the --db value is neither a postgresql:// URL nor a libpq connection string";
    }
    bool password = false;
    // The array ends with an entry whose keyword is null. An option that is not set has a null
    // value, and an empty password counts as none.
    for (const PQconninfoOption* o = options; o->keyword; ++o) {
        if (std::strcmp(o->keyword, "password") == 0 && o->val && *o->val) password = true;
    }
    PQconninfoFree(options);
    if (password) {
        return "the --db value holds a password; give it to libpq through ~/.pgpass (or the "
               "file PGPASSFILE names) or a service file (PGSERVICE) instead";
    }
    return std::nullopt;
}

}  // namespace vez::lab
