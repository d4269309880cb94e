#pragma once
#include <string>
#include <string_view>
#include <system_error>

namespace vez {

// Writes the whole file beside its destination, flushes it to the disk, renames it over the
// old one and syncs the directory: a crash, a power cut or a full disk leaves the old file or
// the new one, never a truncated mix. False when any step fails (the old file then stays,
// unless only the directory's sync failed). Without `syncToDisk` the file is only as
// durable as the page cache: enough against a killed process.
bool writeFileAtomically(const std::string& path, std::string_view bytes, bool syncToDisk = true);

// Why writeFileAtomically could not write `path` now: its temporary file cannot be made
// beside it (no such directory, no permission, a read-only disk), or the path names a
// directory. Empty when it could. Leaves nothing behind.
std::error_code atomicWriteProblem(const std::string& path);

}  // namespace vez
