#pragma once
// The lab database's schema, in numbered migrations that `vezctl ingest` applies on start: the
// public schema `vez` that analysts and the dashboard read, and `vez_ingest`, where the ingester
// keeps how far it has read each file. A database already at a later number than this program
// knows is left alone and refused.

#include <string>
#include <vector>

#include "lab/pg.h"

namespace vez::lab {

struct Migration {
    int version;
    const char* name;
    std::vector<const char*> statements;
    // Rows the new tables need from the ones there, made in the same transaction.
    void (*fill)(Pg&) = nullptr;
};

const std::vector<Migration>& migrations();

// Applies the missing migrations in one transaction, one ingester at a time. Returns the
// schema's version; throws PgError when the database is newer than this program.
int applyMigrations(Pg& db);

}  // namespace vez::lab
